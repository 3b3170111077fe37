#include "app/application_win.h"

#include <shlobj.h>

#include <cstdio>

#include "core/log.h"
#include "core/log_file.h"
#include "core/session_state.h"
#include "core/settings_store_win.h"
#include "app/tray_icon_thread_win.h"
#include "app/dialog_main_win.h"
#include "ui/tray_icon_win.h"

CApplication theApp;

namespace {

constexpr char kInstanceMutexName[] = "<Corvanta> This is Quillory <Corvanta>";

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

BOOL CApplication::InitInstance() {
  char programPath[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, programPath, MAX_PATH);
  g_session.programPath = programPath;
  g_session.dataFolder = DataFolder(g_session.programPath);
  CreateDirectoryA(g_session.dataFolder.c_str(), nullptr);
  g_session.registryKey = "Software\\Quillory";

  // Decided before the logs are touched, so a second start leaves the running
  // instance's logs exactly as they are.
  singleInstanceLock.Reset(CreateMutexA(nullptr, FALSE, kInstanceMutexName));
  if (singleInstanceLock && GetLastError() == ERROR_ALREADY_EXISTS) {
    MessageBoxA(nullptr, "An instance is already running.", "Quillory", MB_ICONWARNING | MB_OK);
    return FALSE;
  }

  RotateAndOpenLog(g_session.logFile, g_session.dataFolder);
  CWinApp::InitInstance();

  g_session.updateCheckDone = 0;
  if (RegistryGet(HKEY_CURRENT_USER, g_session.registryKey, "CheckForUpdate") == "false") {
    g_session.updateCheckDone = 1;
  }

  CDialogMain dialog;
  dialog.DoModal();
  m_hMainWnd = nullptr;
  return FALSE;
}

void CApplication::Shutdown(const char* closingText) {
  g_worker.Stop();
  singleInstanceLock.Reset();
  // The icon and the log each take a lock that a worker still inside its cycle also
  // takes, so it can never reach either once they are released here.
  RemoveAndDeleteTrayIcon();
  CloseLog(g_session.logFile, closingText);
}

int CApplication::ExitInstance() {
  Shutdown("Closed down by user.");
  return CWinApp::ExitInstance();
}
