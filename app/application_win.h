#pragma once
// The application object: start-up, the single-instance rule, shutdown.
#include "app/framework/win_app_win.h"
#include "core/unique_resource_win.h"

class CApplication : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override;

  // The shutdown steps, shared by the normal end and the end of the Windows session.
  // Each step runs at most once per process.
  void Shutdown(const char* closingText);

  UniqueHandle singleInstanceLock;
  UINT taskbarCreatedMessage = 0;
};

extern CApplication theApp;
