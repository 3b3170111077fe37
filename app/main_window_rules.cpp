#include "app/main_window_rules.h"

#include "core/session_state.h"

void StartMainWindow(const MainWindowStartPorts& ports) {
  ports.signIn();
  if (ports.createTrayIcon()) ports.log("Tray icon initialized", false);
  // Each shell call may have taken in the end of the session, which shut down.
  if (ports.shutdownBegun()) return;
  ports.showStartingIcon();
  if (ports.shutdownBegun()) return;
  ports.startTimer();
  if (!ports.startWorker()) ports.log("Worker thread could not be started", true);
}

void RunMainWindowTick(bool& firstTick, SessionState& session, const MainWindowTickPorts& ports) {
  if (ports.shutdownBegun()) return;
  if (firstTick) {
    firstTick = false;
    ports.tickEverySecond();
    ports.hide();
    if (session.email.empty()) ports.showOptions();
    return;
  }
  const bool wasUnreachable = session.internetState == kInternetUnreachable;
  if (wasUnreachable) {
    if (!ports.probeService()) return;
    session.internetState = kInternetReachable;
  }
  // Lists cut short by the message's request budget come one tick at a time, without
  // asking for the account again: a whole sign-in might never fit in one budget.
  switch (ports.signInLeft()) {
    case SignInLeft::kLists:
      ports.fetchListsLeft();
      break;
    case SignInLeft::kWholeAgain:
      ports.signIn();
      break;
    case SignInLeft::kNothing:
      // The connection came back: sign in again.
      if (wasUnreachable) ports.signIn();
      break;
  }
  if (session.updateCheckDone == 0 && session.internetState != kInternetUnreachable) ports.checkForNewVersion();
}
