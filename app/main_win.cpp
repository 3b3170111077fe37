#include <windows.h>

#include "app/application_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const int exitCode = theApp.Run();
  // Everything is released by now; end at once, so that a worker still inside a web
  // request never meets the static objects being destroyed.
  ExitProcess(static_cast<UINT>(exitCode));
}
