#include "app/application_win.h"

#include <shlobj.h>

#include <cstdio>

#include "core/log.h"
#include "core/log_file.h"
#include "core/session_state.h"
#include "core/settings_store_win.h"
#include "app/tray_icon_thread_win.h"
#include "app/dialog_main_win.h"
#include "service/http_retrieval.h"
#include "service/service_base_url.h"
#include "ui/tray_icon_win.h"

CApplication theApp;

namespace {

constexpr char kInstanceMutexName[] = "<Corvanta> This is Quillory <Corvanta>";
constexpr unsigned kDialogThreadRequestLimitMs = 5000;

std::string ProgramFolder(const std::string& programPath) {
  const std::string::size_type slash = programPath.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : programPath.substr(0, slash);
}

// The per-user data folder; the program's own folder when the shell cannot name one.
std::string DataFolder(const std::string& programPath) {
  char folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathA(nullptr, folder, CSIDL_LOCAL_APPDATA, FALSE) || folder[0] == '\0') {
    return ProgramFolder(programPath) + "\\Quillory";
  }
  char path[MAX_PATH + 16] = {};
  std::snprintf(path, sizeof path, "%s\\Quillory", folder);
  return path;
}

}  // namespace

CApplication::CApplication()
    : shutdown_(ShutdownSteps{[] { g_worker.Stop(); }, [] { static_cast<void>(RemoveAndDeleteTrayIcon()); },
                              [this] {
                                if (internet_) internet_->Close();
                              },
                              [](const char* closingText) { CloseLog(g_session.logFile, closingText); },
                              [this] { singleInstanceLock.Reset(); }}) {}

BOOL CApplication::InitInstance() {
  // ShellExecuteA ("Website", "Access Account", the update download) may hand the address
  // to shell extensions that use COM; its documentation asks for COM initialised
  // apartment-threaded with OLE1 DDE disabled first.
  com_.emplace(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  char programPath[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, programPath, MAX_PATH);
  g_session.programPath = programPath;
  g_session.dataFolder = DataFolder(g_session.programPath);
  CreateDirectoryA(g_session.dataFolder.c_str(), nullptr);
  g_session.registryKey = "Software\\Quillory";

  // Decided before the logs are touched, so a second start leaves the running
  // instance's logs exactly as they are.
  HANDLE lock = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
  const DWORD lockError = GetLastError();
  singleInstanceLock.Reset(lock);
  // An instance this user may not open (one started elevated) runs all the same:
  // CreateMutexA then fails with ERROR_ACCESS_DENIED (CreateMutexA, Remarks).
  const bool otherInstance = (lock != nullptr && lockError == ERROR_ALREADY_EXISTS) ||
                             (lock == nullptr && lockError == ERROR_ACCESS_DENIED);
  if (otherInstance) {
    MessageBoxA(nullptr, "An instance is already running.", "Quillory", MB_ICONWARNING | MB_OK);
    return FALSE;
  }

  RotateAndOpenLog(g_session.logFile, g_session.dataFolder);
  CWinApp::InitInstance();

  // Every web call of this thread holds up the window; a service that accepts and never
  // answers must not freeze it for longer than this.
  LimitRequestsOfThisThread(kDialogThreadRequestLimitMs);
  internet_.emplace();
  ReadServiceBaseUrl();

  g_session.updateCheckDone = 0;
  if (RegistryGet(HKEY_CURRENT_USER, g_session.registryKey, "CheckForUpdate") == "false") {
    g_session.updateCheckDone = 1;
  }

  CDialogMain dialog;
  dialog.DoModal();
  m_hMainWnd = nullptr;
  return FALSE;
}

int CApplication::ExitInstance() {
  // Found done after every run of the window; runs only when the window never existed.
  Shutdown("Closed down by user.");
  // Already closed by the shutdown; let go here, not in theApp's destructor: WinINet may
  // not be called from global objects' constructors and destructors
  // (InternetSetStatusCallback, Remarks).
  internet_.reset();
  const int exitCode = CWinApp::ExitInstance();
  com_.reset();
  return exitCode;
}
