#include "app/dialog_main_win.h"

#include <shellapi.h>

#include <algorithm>
#include <string>

#include "app/application_win.h"
#include "app/main_window_rules.h"
#include "core/log.h"
#include "app/program_sign_in_win.h"
#include "core/session_state.h"
#include "core/settings_store_win.h"
#include "app/tray_icon_thread_win.h"
#include "app/utilities.h"
#include "resources/resource.h"
#include "service/http_retrieval.h"
#include "service/internet_probe_win.h"
#include "service/service_base_url.h"
#include "ui/framework/show_window_win.h"
#include "ui/item_commands_win.h"
#include "ui/tray_icon_win.h"
#include "ui/tray_menu_win.h"

namespace {

constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kRunValue[] = "Quillory";
constexpr UINT kTickMs = 1000;
constexpr unsigned kMessageRequestBudgetMs = 5000;

// Size of the dialog as created from its template; the window keeps no extent while hidden.
int g_dialogWidth = 0;
int g_dialogHeight = 0;
bool g_firstTick = false;
// What the status line shows, so that the tick sets it only when the status changed.
std::string g_shownStatus;
// True from ShowOptions until "OK" or "Cancel" hides the options again.
bool g_optionsShown = false;

// The text is what GetWindowTextA copies: with a double-byte code page the length call
// may report more than the text (GetWindowTextLengthA, Remarks:
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-getwindowtextlengtha).
std::string ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  const int length = GetWindowTextLengthA(control);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = GetWindowTextA(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::clamp(copied, 0, length)));
  // No NUL may reach sign-in, where it would cut the address or ID short.
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  return text;
}

// Moves the focus through the dialog manager, so that the default button follows it:
// Enter then presses the focused push button, or "OK" from an edit box. SetFocus would
// leave "OK" the default, and Enter on "Cancel" would store the options. Posted, as the
// message's Remarks ask when other messages that set the focus may be handled meanwhile
// (here the activation that SetForegroundWindow and ShowWindow bring).
// https://learn.microsoft.com/windows/win32/dlgbox/wm-nextdlgctl
void FocusControl(HWND dialog, int id) {
  PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

}  // namespace

CDialogMain::CDialogMain() : CDialog(IDD_MAIN, nullptr) {}

LRESULT CDialogMain::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  // The web calls made while this message is handled (a tick, the opening of the menu, a
  // command) share one budget, so the window answers its next message in time: Windows
  // reports a window that leaves WM_QUERYENDSESSION unanswered for 5 s as blocking the
  // end of the session. What runs out is done at a later tick, as an unanswered request.
  // https://learn.microsoft.com/windows/win32/shutdown/wm-queryendsession
  const RequestBudget budget(kMessageRequestBudgetMs);
  // Dialog procedures never see WM_CREATE: the first message they get stands in for it.
  if (message == WM_INITDIALOG) theApp.taskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
  if (message != 0 && message == theApp.taskbarCreatedMessage) {
    RebuildTrayIconAfterTaskbarCreated(GetSafeHwnd());
    handled = true;
    return 0;
  }
  // However the modal run ends (Exit, WM_QUIT), shut down while the window still exists:
  // the shell identifies the tray icon by it. After the end of the session it is done.
  if (message == WM_DESTROY) theApp.Shutdown("Closed down by user.");
  // The default handling still runs on the changed flags.
  if (message == WM_WINDOWPOSCHANGING) KeepHidden(*reinterpret_cast<WINDOWPOS*>(lParam));
  if (message == WM_APP_CONTINUE_ITEM_COMMAND) {
    handled = true;
    ContinueItemCommands(GetSafeHwnd(), WM_APP_CONTINUE_ITEM_COMMAND);
    return 0;
  }
  if (message == WM_APP_TRAY_MENU_CLOSED) {
    handled = true;
    HandBackTheKeyboard(GetSafeHwnd(), wParam);
    return 0;
  }
  if (message == kTrayIconCallbackMessage) {
    handled = true;
    return HandleTrayIconMessage(GetSafeHwnd(), lParam, {[this] { ShowOptions(); }, [this] { ShowMenu(); }});
  }
  return CDialog::WindowProc(message, wParam, lParam, handled);
}

BOOL CDialogMain::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND hwnd = GetSafeHwnd();
  theApp.m_hMainWnd = hwnd;

  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APPLICATION_ICON));
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));

  // Hidden from the start: the window is shown only when the options are asked for, so it
  // never becomes active with nothing to see (keys would go to it, Enter would press "OK").
  // Collapsed to a point where the centred dialog's corner belongs; ShowOptions gives the
  // size back.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(hwnd, &placement);
  g_dialogWidth = placement.rcNormalPosition.right - placement.rcNormalPosition.left;
  g_dialogHeight = placement.rcNormalPosition.bottom - placement.rcNormalPosition.top;
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - g_dialogWidth / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - g_dialogHeight / 2;
  placement.rcNormalPosition = RECT{x, y, x, y};
  placement.showCmd = SW_HIDE;
  SetWindowPlacement(hwnd, &placement);

  g_firstTick = true;
  g_session.errorShown = false;
  g_session.internetState = kInternetUnknown;
  g_session.statusText.Set("Status: initializing");

  MainWindowStartPorts ports;
  ports.signIn = [] { SignIn(); };
  ports.createTrayIcon = [hwnd] { return CreateTrayIcon(hwnd, kTrayIconCallbackMessage); };
  ports.showStartingIcon = [] { TrayIcon::Update(kColourWhite, "Quillory", -1); };
  ports.startTimer = [hwnd] { SetTimer(hwnd, TIMER_TICK, 1, nullptr); };
  ports.startWorker = [] { return g_worker.Start(); };
  ports.shutdownBegun = [] { return theApp.ShutdownBegun(); };
  ports.log = [](const char* line, bool error) {
    WriteLog(&g_session.logFile, error ? LOG_ERROR : LOG_INFO, "%s", line);
  };
  StartMainWindow(ports);
  return TRUE;
}

void CDialogMain::Hide() {
  g_optionsShown = false;
  HWND hwnd = GetSafeHwnd();
  HideShownWindow(hwnd);
  ShowOwnedPopups(hwnd, FALSE);
  SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Where hiding activates no other window, an edit box would keep the focus and its
  // caret would blink, waking the thread twice a second for nothing.
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(hwnd, focus)) SetFocus(nullptr);
}

// The modal run does not show this dialog (ShowsWhenIdle); ShowOptions alone does.
bool CDialogMain::ShowsWhenIdle() const { return false; }

// A backstop for a show from outside (another program's ShowWindow): a show that nobody
// asked for is turned into no show at all, so no window nor taskbar button appears.
// Only the show is vetoed: the activation that comes with it cannot be taken back here
// (WM_WINDOWPOSCHANGING, Remarks: changes to SWP_NOACTIVATE made in it are ignored).
// https://learn.microsoft.com/windows/win32/winmsg/wm-windowposchanging
void CDialogMain::KeepHidden(WINDOWPOS& position) const {
  if (g_optionsShown || (position.flags & SWP_SHOWWINDOW) == 0) return;
  position.flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
}

void CDialogMain::ShowOptions() {
  g_optionsShown = true;
  HWND hwnd = GetSafeHwnd();
  SetForegroundWindow(hwnd);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, g_dialogWidth, g_dialogHeight, SWP_NOMOVE);
  // Hide() leaves a hidden window alone, so this may be the process's first ShowWindow.
  ShowNormalWindow(hwnd);
  FocusControl(hwnd, IDC_CANCEL);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

  SetDlgItemTextA(hwnd, IDC_EMAIL, g_session.email.c_str());
  // The stored ID stays hidden until the user asks to change it.
  ShowWindow(GetDlgItem(hwnd, IDC_ID_LABEL), SW_HIDE);
  EnableWindow(GetDlgItem(hwnd, IDC_ID), FALSE);
  SetDlgItemTextA(hwnd, IDC_ID, "");
  EnableWindow(GetDlgItem(hwnd, IDC_UPDATE), TRUE);

  const bool runAtStartup = !RegistryGet(HKEY_CURRENT_USER, kRunKey, kRunValue).empty();
  CheckDlgButton(hwnd, IDC_RUN_AT_STARTUP, runAtStartup ? BST_CHECKED : BST_UNCHECKED);
  const bool checkForUpdates = RegistryGet(HKEY_CURRENT_USER, g_session.registryKey, "CheckForUpdate") != "false";
  CheckDlgButton(hwnd, IDC_CHECK_FOR_UPDATES, checkForUpdates ? BST_CHECKED : BST_UNCHECKED);
}

void CDialogMain::UnlockId() {
  if (!g_optionsShown) return;
  HWND hwnd = GetSafeHwnd();
  ShowWindow(GetDlgItem(hwnd, IDC_ID_LABEL), SW_SHOW);
  EnableWindow(GetDlgItem(hwnd, IDC_ID), TRUE);
  SetDlgItemTextA(hwnd, IDC_ID, g_session.id.c_str());
  EnableWindow(GetDlgItem(hwnd, IDC_UPDATE), FALSE);
  FocusControl(hwnd, IDC_ID);
}

// Only while the options are shown: the hidden window may still be the active one after
// the tray menu (which makes it the foreground window), and the user's next keys, meant
// for another window, would press "OK" and store whatever the hidden boxes hold.
void CDialogMain::OnOK() {
  if (!g_optionsShown) return;
  HWND hwnd = GetSafeHwnd();
  g_session.email = ControlText(hwnd, IDC_EMAIL);
  // A locked ID box is never read: OK keeps the stored ID.
  if (IsWindowEnabled(GetDlgItem(hwnd, IDC_ID))) g_session.id = ControlText(hwnd, IDC_ID);

  if (IsDlgButtonChecked(hwnd, IDC_RUN_AT_STARTUP) == BST_CHECKED) {
    RegistrySet(HKEY_CURRENT_USER, kRunKey, kRunValue, "\"" + g_session.programPath + "\"");
  } else {
    RegistryDelete(HKEY_CURRENT_USER, kRunKey, kRunValue);
  }
  const bool checkForUpdates = IsDlgButtonChecked(hwnd, IDC_CHECK_FOR_UPDATES) == BST_CHECKED;
  RegistrySet(HKEY_CURRENT_USER, g_session.registryKey, "CheckForUpdate", checkForUpdates ? "true" : "false");

  ReadServiceBaseUrl();
  SaveAndSignIn();
  Hide();
}

// Escape and the close request do nothing: only "Exit" ends the program.
void CDialogMain::OnCancel() {}

void CDialogMain::OpenServicePage(const char* path) {
  if (ServiceBaseUrl().empty()) return;  // the setting is unusable: open nothing
  const std::string address = ServiceBaseUrl() + path;
  ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CDialogMain::ShowMenu() { ShowTrayMenu(GetSafeHwnd(), TrayClickPosition()); }

bool CDialogMain::OnCommand(WORD id, WORD, HWND) {
  switch (id) {
    case IDC_OK:
      OnOK();
      return true;
    case IDC_CANCEL:
      Hide();
      return true;
    case IDC_UPDATE:
      UnlockId();
      return true;
    case IDC_WEBSITE:
      // A button of the options, like "OK": nothing while they are hidden.
      if (g_optionsShown) OpenServicePage("/quillory/");
      return true;
    case ID_TRAY_ACCESS_ACCOUNT:
      OpenServicePage("/account/");
      return true;
    case ID_TRAY_SHOW_OPTIONS:
      ShowOptions();
      return true;
    case ID_TRAY_EXIT:
      // WM_DESTROY shuts down while the window still exists.
      DestroyWindow();
      return true;
    default:
      return RunItemCommand(id, GetSafeHwnd(), WM_APP_CONTINUE_ITEM_COMMAND);
  }
}

void CDialogMain::OnTimer(UINT_PTR timerId) {
  HWND hwnd = GetSafeHwnd();
  if (HandleTrayClickTimer(hwnd, timerId, {[this] { ShowOptions(); }, [this] { ShowMenu(); }})) return;
  if (timerId != TIMER_TICK) return;

  MainWindowTickPorts ports;
  ports.tickEverySecond = [hwnd] { SetTimer(hwnd, TIMER_TICK, kTickMs, nullptr); };
  ports.hide = [this] { Hide(); };
  ports.showOptions = [this] { ShowOptions(); };
  ports.probeService = [] { return ProbeServiceReachable(ServiceBaseUrl() + "/access/internet-check.php"); };
  ports.signIn = [] { SignIn(); };
  ports.signInLeft = [] { return WhatSignInLeft(); };
  ports.fetchListsLeft = [] { FetchListsLeft(); };
  ports.checkForNewVersion = [] { g_utilities.CheckForNewVersion(); };
  ports.shutdownBegun = [] { return theApp.ShutdownBegun(); };
  RunMainWindowTick(g_firstTick, g_session, ports);
  if (theApp.ShutdownBegun()) return;
  ContinueItemCommandsNotPosted(hwnd, WM_APP_CONTINUE_ITEM_COMMAND);
  // Set only on a change: the same text again costs a window-manager round trip a second.
  const std::string status = g_session.statusText.Get();
  if (status != g_shownStatus) {
    SetDlgItemTextA(hwnd, IDC_STATUS, status.c_str());
    g_shownStatus = status;
  }
}

// Asking is not ending: another program or the user may still cancel, and the program
// must then run on whole (icon, worker, log, single-instance lock).
// https://learn.microsoft.com/windows/win32/shutdown/wm-queryendsession
BOOL CDialogMain::OnQueryEndSession() { return TRUE; }

// Windows may end the process as soon as this returns, so the shutdown runs here; and
// "if wParam is TRUE, the application must shut down": the Restart Manager
// (ENDSESSION_CLOSEAPP) may leave the process running, so the modal run is ended too.
// Not by DestroyWindow: this may run inside a shell call of this thread, which the
// window must outlive; the modal run destroys it once WM_QUIT arrives.
// A shutdown already under way may be waiting for the worker's shell call: its closing
// lines are made durable now, and it finishes later if the process still runs.
// https://learn.microsoft.com/windows/win32/shutdown/wm-endsession
void CDialogMain::OnEndSession(BOOL ending) {
  if (theApp.EndSession(ending != FALSE)) PostQuitMessage(0);
}
