#pragma once
// The application object: start-up, the single-instance rule, shutdown.
#include <optional>

#include "app/framework/win_app_win.h"
#include "core/com_initialization_win.h"
#include "core/unique_resource_win.h"

class CApplication : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override;

  // The shutdown, owned here for every way the program ends (Exit, the end of the
  // Windows session, WM_QUIT): the first call runs it, later calls find it done.
  void Shutdown(const char* closingText);
  // True from the first Shutdown call on: nothing may start the worker or add the tray
  // icon after it. Main thread.
  bool ShutdownBegun() const { return shutdownBegun_; }
  // For the end of the session arriving while a shutdown waits (for the worker's shell
  // call): writes that shutdown's closing lines and closes the log at once, since the
  // process may end before the waiting shutdown goes on. That shutdown then finds the
  // log closed. Main thread.
  void CloseLogOfShutdownNow();

  UniqueHandle singleInstanceLock;
  UINT taskbarCreatedMessage = 0;

 private:
  // The main thread's apartment, from start-up to the end of shutdown.
  std::optional<ComInitialization> com_;
  bool shutdownBegun_ = false;
  const char* closingText_ = "";
};

extern CApplication theApp;
