#include "ui/dialog_main_win.h"

#include "app/application_win.h"
#include "app/session_state.h"
#include "resources/resource.h"

namespace {
// Size of the dialog as created from its template; the window keeps no extent while hidden.
int g_dialogWidth = 0;
int g_dialogHeight = 0;
bool g_firstTick = false;
}  // namespace

CDialogMain::CDialogMain() : CDialog(IDD_MAIN, nullptr) {}

BOOL CDialogMain::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND hwnd = GetSafeHwnd();
  theApp.m_hMainWnd = hwnd;

  // Collapse the window to a point where the centred dialog's corner belongs, so that
  // the modal run's first show cannot be seen.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(hwnd, &placement);
  g_dialogWidth = placement.rcNormalPosition.right - placement.rcNormalPosition.left;
  g_dialogHeight = placement.rcNormalPosition.bottom - placement.rcNormalPosition.top;
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - g_dialogWidth / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - g_dialogHeight / 2;
  placement.rcNormalPosition = RECT{x, y, x, y};
  SetWindowPlacement(hwnd, &placement);

  g_firstTick = true;
  g_session.errorShown = false;
  g_session.internetState = kInternetUnknown;
  g_session.statusText.Set("Status: initializing");

  SetTimer(hwnd, TIMER_TICK, 1, nullptr);
  return TRUE;
}

void CDialogMain::Hide() {
  HWND hwnd = GetSafeHwnd();
  ShowWindow(hwnd, SW_HIDE);
  ShowOwnedPopups(hwnd, FALSE);
  SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Escape and the close request do nothing: only "Exit" ends the program.
void CDialogMain::OnCancel() {}

bool CDialogMain::OnCommand(WORD id, WORD, HWND) {
  switch (id) {
    case IDC_CANCEL:
      Hide();
      return true;
    case ID_TRAY_EXIT:
      DestroyWindow();
      return true;
    default:
      return false;
  }
}

void CDialogMain::OnTimer(UINT_PTR timerId) {
  if (timerId != TIMER_TICK) return;
  HWND hwnd = GetSafeHwnd();
  if (g_firstTick) {
    g_firstTick = false;
    SetTimer(hwnd, TIMER_TICK, 1000, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    Hide();
  }
  SetDlgItemTextA(hwnd, IDC_STATUS, g_session.statusText.Get().c_str());
}

BOOL CDialogMain::OnQueryEndSession() {
  theApp.Shutdown("Closed down by system.");
  return TRUE;
}
