#include "app/shutdown_order.h"

#include <utility>

ShutdownOrder::ShutdownOrder(ShutdownSteps steps) : steps_(std::move(steps)) {}

void ShutdownOrder::Run(const char* closingText) {
  // Set first: a handler that runs inside one of the steps finds the shutdown under way.
  if (begun_) return;
  begun_ = true;
  closingText_ = closingText;
  steps_.stopWorker();
  // A worker still inside its cycle finds the icon removed for good and the log closed
  // (each behind its own lock), so it reaches neither once they are released here.
  steps_.removeTrayIcon();
  // Here, not from a destructor at process exit, which may run under the loader lock.
  steps_.closeInternetSession();
  steps_.closeLog(closingText);
  steps_.releaseSingleInstanceLock();
}

bool ShutdownOrder::EndSession(bool ending) {
  if (!ending) return false;
  if (begun_) {
    steps_.closeLog(closingText_);
    return false;
  }
  Run("Closed down by system.");
  return true;
}
