#include "app/sign_in.h"

#include <memory>
#include <utility>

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

void SetSupportedSites(SessionState& session, std::vector<std::string> sites) {
  session.supportedSites.Set(std::make_shared<const std::vector<std::string>>(std::move(sites)));
}

void SetBrowserDescriptions(SessionState& session, std::vector<BrowserDescription> descriptions) {
  session.browserDescriptions.Set(std::make_shared<const std::vector<BrowserDescription>>(std::move(descriptions)));
}

// Each list due is replaced whole when answered, and also when not if `emptyUnanswered`
// (the sign-in itself: the old account's list must not stay).
void FetchDueLists(SessionState& session, const SignInPorts& ports, SignInProgress& progress, bool emptyUnanswered) {
  if (progress.supportedSitesDue) {
    FetchedList<std::string> sites = ports.getSupportedSites(progress.accountId);
    progress.supportedSitesDue = !sites.answered;
    if (sites.answered || emptyUnanswered) SetSupportedSites(session, std::move(sites.items));
  }
  if (progress.browserDescriptionsDue) {
    FetchedList<BrowserDescription> descriptions = ports.getBrowserDescriptions(progress.accountId);
    progress.browserDescriptionsDue = !descriptions.answered;
    if (descriptions.answered || emptyUnanswered) SetBrowserDescriptions(session, std::move(descriptions.items));
  }
}

void SignInWithSessionTexts(SessionState& session, const SignInPorts& ports, SignInProgress& progress) {
  session.emailValid = IsValidEmail(session.email);
  // An address that fails the check keeps the previous account and lists.
  if (!session.emailValid) return;

  const AccountLookup lookup = ports.getAccountId(session.email, session.id);
  session.accountId.Set(lookup.accountId);
  session.accountValid = !lookup.accountId.empty();
  progress = SignInProgress{};
  if (!lookup.answered) {
    // With no answer at all the list requests would fail as well: both lists become what
    // those failures would make them, without holding the dialog's thread twice more.
    progress.lookupDue = true;
    SetSupportedSites(session, {});
    SetBrowserDescriptions(session, {});
    return;
  }
  progress.accountId = lookup.accountId;
  progress.supportedSitesDue = progress.browserDescriptionsDue = true;
  // A list that gets no answer is empty until a later tick fetches it.
  FetchDueLists(session, ports, progress, true);
}

}  // namespace

SignInLeft WhatSignInLeft(const SignInProgress& progress) {
  if (progress.lookupDue) return SignInLeft::kWholeAgain;
  if (progress.supportedSitesDue || progress.browserDescriptionsDue) return SignInLeft::kLists;
  return SignInLeft::kNothing;
}

void FetchListsLeft(SessionState& session, const SignInPorts& ports, SignInProgress& progress) {
  if (!progress.lookupDue) FetchDueLists(session, ports, progress, false);
}

void SignIn(SessionState& session, const SignInPorts& ports, SignInProgress& progress) {
  session.email = Capped(ports.loadEmail());
  session.id = Capped(CleanId(ports.loadId()));
  SignInWithSessionTexts(session, ports, progress);
  if (session.emailValid && session.accountValid && ports.signedInFromStore) ports.signedInFromStore();
}

void SaveAndSignIn(SessionState& session, const SignInPorts& ports, SignInProgress& progress) {
  session.email = Capped(session.email);
  ports.saveEmail(session.email);
  session.id = Capped(session.id);
  ports.saveId(session.id);
  SignInWithSessionTexts(session, ports, progress);
}
