#include "app/sign_in.h"

#include <memory>

#include "app/email_and_id.h"
#include "core/session_state.h"

namespace {

constexpr std::size_t kMaxTextLength = 100;

std::string Capped(std::string text) {
  if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
  return text;
}

void SignInWithSessionTexts(SessionState& session, const SignInPorts& ports) {
  session.emailValid = IsValidEmail(session.email);
  // An address that fails the check keeps the previous account and lists.
  if (!session.emailValid) return;

  const std::string accountId = ports.getAccountId(session.email, session.id);
  session.accountId.Set(accountId);
  session.accountValid = !accountId.empty();
  session.supportedSites.Set(std::make_shared<const std::vector<std::string>>(ports.getSupportedSites(accountId)));
  session.browserDescriptions.Set(
      std::make_shared<const std::vector<BrowserDescription>>(ports.getBrowserDescriptions(accountId)));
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
