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
  if (session.internetState == kInternetUnreachable && ports.probeService()) {
    session.internetState = kInternetReachable;
    ports.signIn();
  }
  if (session.updateCheckDone == 0 && session.internetState != kInternetUnreachable) ports.checkForNewVersion();
}
