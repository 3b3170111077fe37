// Runs a Windows command line exactly as given, as the shell and deployment tools run an
// uninstall entry's QuietUninstallString, waits for it and exits with its exit code.
// Wine's loader would quote an argument with blanks whole ("_?=C:\Program Files\..."),
// which NSIS does not read as _?=.
//   run_command_line [--as-standard-user] "<command line>"    (259 when it cannot start)
// --as-standard-user runs it with the Administrators group for deny only, as a user
// without administrator rights (or an administrator's unelevated token) runs programs.
#include <windows.h>

#include <string>

namespace {

// The caller's token with Administrators disabled (CreateRestrictedToken, SidsToDisable).
HANDLE StandardUserToken() {
  HANDLE own = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY, &own)) return nullptr;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  HANDLE restricted = nullptr;
  if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                               &administrators)) {
    SID_AND_ATTRIBUTES disable = {administrators, 0};
    if (!CreateRestrictedToken(own, 0, 1, &disable, 0, nullptr, 0, nullptr, &restricted)) restricted = nullptr;
    FreeSid(administrators);
  }
  CloseHandle(own);
  return restricted;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool standardUser = argc == 3 && std::wstring(argv[1]) == L"--as-standard-user";
  if (argc != 2 && !standardUser) return 258;
  std::wstring commandLine = argv[argc - 1];
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  BOOL created = FALSE;
  if (standardUser) {
    HANDLE token = StandardUserToken();
    if (token == nullptr) return 259;
    created = CreateProcessAsUserW(token, nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &started);
    CloseHandle(token);
  } else {
    created = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started);
  }
  if (!created) return 259;
  CloseHandle(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 259;
  GetExitCodeProcess(started.hProcess, &code);
  CloseHandle(started.hProcess);
  return static_cast<int>(code);
}
