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

  // The shutdown steps, shared by every way the program ends (Exit, the end of the
  // Windows session, WM_QUIT). Each step runs at most once per process.
  void Shutdown(const char* closingText);

  UniqueHandle singleInstanceLock;
  UINT taskbarCreatedMessage = 0;

 private:
  // The main thread's apartment, from start-up to the end of shutdown.
  std::optional<ComInitialization> com_;
};

extern CApplication theApp;
