#pragma once
// The smallest application frame the program needs: start-up, an optional message loop,
// shutdown.
#include <windows.h>

class CWinApp {
 public:
  CWinApp() = default;
  virtual ~CWinApp() = default;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Start-up. True runs the application's own message loop before shutdown.
  virtual BOOL InitInstance();
  // Shutdown; returns the process exit code.
  virtual int ExitInstance();

  HWND m_hMainWnd = nullptr;

  // Runs start-up, the loop when asked for, and shutdown.
  int Run();

 private:
  int exitCode_ = 0;
};
