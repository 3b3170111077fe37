// Runs a Windows command line exactly as given, as the shell and deployment tools run an
// uninstall entry's QuietUninstallString, waits for it and exits with its exit code.
// Wine's loader would quote an argument with blanks whole ("_?=C:\Program Files\..."),
// which NSIS does not read as _?=.
//   run_command_line "<command line>"     (one argument; 259 when it cannot start)
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 258;
  std::wstring commandLine = argv[1];
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    return 259;
  }
  CloseHandle(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 259;
  GetExitCodeProcess(started.hProcess, &code);
  CloseHandle(started.hProcess);
  return static_cast<int>(code);
}
