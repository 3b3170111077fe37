#include "app/sign_in.h"

#include <memory>

#include "app/email_and_id.h"
#include "core/ansi_text.h"
#include "core/session_state.h"

namespace {

constexpr std::size_t kMaxTextLength = 100;

// At most 100 bytes, cut between characters of the ANSI code page: half a double-byte or
// UTF-8 character would make the text one that nobody typed.
std::string Capped(std::string text) {
  text.resize(ansi::FitBytes(text, kMaxTextLength));
  return text;
}

void SignInWithSessionTexts(SessionState& session, const SignInPorts& ports) {
  session.emailValid = IsValidEmail(session.email);
  // An address that fails the check keeps the previous account and lists.
  if (!session.emailValid) return;

  const AccountLookup lookup = ports.getAccountId(session.email, session.id);
  session.accountId.Set(lookup.accountId);
  session.accountValid = !lookup.accountId.empty();
  // With no answer at all the list requests would fail as well: both lists become what
  // those failures would make them, without holding the dialog's thread twice more.
  session.supportedSites.Set(std::make_shared<const std::vector<std::string>>(
      lookup.answered ? ports.getSupportedSites(lookup.accountId) : std::vector<std::string>()));
  session.browserDescriptions.Set(std::make_shared<const std::vector<BrowserDescription>>(
      lookup.answered ? ports.getBrowserDescriptions(lookup.accountId) : std::vector<BrowserDescription>()));
}

}  // namespace

void SignIn(SessionState& session, const SignInPorts& ports) {
  session.email = Capped(ports.loadEmail());
  session.id = Capped(CleanId(ports.loadId()));
  SignInWithSessionTexts(session, ports);
  if (session.emailValid && session.accountValid && ports.signedInFromStore) ports.signedInFromStore();
}

void SaveAndSignIn(SessionState& session, const SignInPorts& ports) {
  session.email = Capped(session.email);
  ports.saveEmail(session.email);
  session.id = Capped(session.id);
  ports.saveId(session.id);
  SignInWithSessionTexts(session, ports);
}
