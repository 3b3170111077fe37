#include "ui/framework/dialog_win.h"

CDialog::CDialog(UINT templateId, HWND parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() { DestroyWindow(); }

INT_PTR CDialog::DoModal() {
  result_ = IDABORT;
  hwnd_ = nullptr;
  HWND created = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), parent_,
                                    &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
  if (created == nullptr) return -1;

  bool shown = !ShowsWhenIdle();
  MSG msg;
  while (hwnd_ != nullptr) {
    if (!shown && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      shown = true;
      ShowWindow(hwnd_, SW_SHOWNORMAL);
      UpdateWindow(hwnd_);
    }
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the outer loop
      break;
    }
    if (hwnd_ == nullptr || !IsDialogMessageW(hwnd_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  DestroyWindow();
  return result_;
}

BOOL CDialog::DestroyWindow() {
  if (hwnd_ == nullptr) return FALSE;
  return ::DestroyWindow(hwnd_);
}

void CDialog::EndDialog(INT_PTR result) {
  result_ = result;
  DestroyWindow();
}

BOOL CDialog::OnInitDialog() { return TRUE; }
bool CDialog::ShowsWhenIdle() const { return true; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }
bool CDialog::OnCommand(WORD, WORD, HWND) { return false; }
void CDialog::OnTimer(UINT_PTR) {}
BOOL CDialog::OnQueryEndSession() { return TRUE; }
void CDialog::OnEndSession(BOOL) {}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  return Dispatch(message, wParam, lParam, handled);
}

LRESULT CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = true;
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam);
      if (id == IDOK) {
        OnOK();
        return 0;
      }
      if (id == IDCANCEL) {
        OnCancel();
        return 0;
      }
      handled = OnCommand(id, HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    }
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wParam));
      return 0;
    case WM_QUERYENDSESSION:
      return OnQueryEndSession();
    case WM_ENDSESSION:
      OnEndSession(wParam != 0 ? TRUE : FALSE);
      return 0;
    default:
      handled = false;
      return 0;
  }
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    reinterpret_cast<CDialog*>(lParam)->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<CDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (self == nullptr) return FALSE;

  bool handled = false;
  const LRESULT result = self->WindowProc(message, wParam, lParam, handled);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
  }
  if (!handled) return FALSE;
  // These answer through the procedure's return value, not DWLP_MSGRESULT.
  if (message == WM_INITDIALOG || message == WM_CTLCOLORDLG || message == WM_CTLCOLORSTATIC ||
      message == WM_CTLCOLOREDIT || message == WM_CTLCOLORBTN) {
    return static_cast<INT_PTR>(result);
  }
  SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
  return TRUE;
}
