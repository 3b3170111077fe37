#pragma once
// The application object: start-up, the single-instance rule, shutdown.
#include <optional>

#include "app/framework/win_app_win.h"
#include "app/shutdown_order.h"
#include "core/com_initialization_win.h"
#include "core/unique_resource_win.h"
#include "service/internet_session_win.h"

class CApplication : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override;

  CApplication();

  // The shutdown, owned here for every way the program ends (Exit, the end of the
  // Windows session, WM_QUIT), in the order of app/shutdown_order.h: the first call
  // runs it, later calls find it done.
  void Shutdown(const char* closingText) { shutdown_.Run(closingText); }
  // True from the first Shutdown call on: nothing may start the worker or add the tray
  // icon after it. Main thread.
  bool ShutdownBegun() const { return shutdown_.Begun(); }
  // WM_ENDSESSION (ShutdownOrder::EndSession): true when this call shut down.
  bool EndSession(bool ending) { return shutdown_.EndSession(ending); }

  UniqueHandle singleInstanceLock;
  UINT taskbarCreatedMessage = 0;

 private:
  // The main thread's apartment, from start-up to the end of shutdown.
  std::optional<ComInitialization> com_;
  // The main thread's WinINet session, shared by its requests until the shutdown.
  std::optional<InternetSessionOfThisThread> internet_;
  ShutdownOrder shutdown_;
};

extern CApplication theApp;
