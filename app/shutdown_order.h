#pragma once
// The one shutdown of the program, kept apart from Windows so that a unit test reaches
// its order: it runs once, however the run ends, and the first call owns it. Main thread.
#include <functional>

struct ShutdownSteps {
  std::function<void()> stopWorker;
  // Removes the tray icon for good; may wait for the worker's shell call, taking in
  // messages sent meanwhile (the end of the session among them).
  std::function<void()> removeTrayIcon;
  // Closes the main thread's WinINet session; a request of that thread after it opens
  // one of its own.
  std::function<void()> closeInternetSession;
  // Writes the closing line and the dash line and closes the log; nothing once closed.
  std::function<void(const char* closingText)> closeLog;
  std::function<void()> releaseSingleInstanceLock;
};

class ShutdownOrder {
 public:
  explicit ShutdownOrder(ShutdownSteps steps);

  // The first call stops the worker, removes the tray icon, closes the main thread's
  // WinINet session, closes the log with
  // `closingText`, and only then releases the single-instance lock: a new start rotates
  // the log only once this run has finished it. Later calls, also one made inside a
  // step (a message taken in meanwhile), find it begun and do nothing.
  void Run(const char* closingText);
  bool Begun() const { return begun_; }

  // WM_ENDSESSION with wParam TRUE: Windows may end the process as soon as the handler
  // returns. Runs the shutdown with "Closed down by system." and says true (the caller
  // then ends its message loop); when a shutdown is already under way (waiting inside a
  // step), writes that shutdown's closing lines at once instead and says false. With
  // `ending` false (the end of the session was cancelled) nothing changes.
  bool EndSession(bool ending);

 private:
  const ShutdownSteps steps_;
  bool begun_ = false;
  const char* closingText_ = "";
};
