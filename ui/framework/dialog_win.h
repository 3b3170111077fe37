#pragma once
// The smallest dialog frame the program needs: a dialog template run modally until its
// window is destroyed, with the handler names of the classic dialog frameworks.
#include <windows.h>

class CDialog {
 public:
  CDialog(UINT templateId, HWND parent);
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Creates the dialog and runs its message loop. The dialog is shown when the queue
  // first runs idle, unless ShowsWhenIdle says otherwise; the run ends when the window
  // is destroyed (or WM_QUIT arrives).
  // Returns the result of EndDialog, IDABORT when destroyed without one, -1 when the
  // dialog could not be created.
  INT_PTR DoModal();

  HWND GetSafeHwnd() const { return hwnd_; }
  BOOL DestroyWindow();
  // Records the result and destroys the window, which ends the modal run.
  void EndDialog(INT_PTR result);

 protected:
  // Every message passes here first; the default dispatches to the handlers below.
  // Set `handled` to false to let the dialog manager's default handling run.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

  virtual BOOL OnInitDialog();
  // Whether the modal run shows the dialog when its queue first runs idle. A dialog that
  // shows itself only on request answers false, so that no activating show happens.
  virtual bool ShowsWhenIdle() const;
  virtual void OnOK();
  virtual void OnCancel();
  // Commands other than IDOK and IDCANCEL; true when handled.
  virtual bool OnCommand(WORD id, WORD notifyCode, HWND control);
  virtual void OnTimer(UINT_PTR timerId);
  virtual BOOL OnQueryEndSession();
  // WM_ENDSESSION: `ending` is false when the end of the session was cancelled.
  virtual void OnEndSession(BOOL ending);

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  UINT templateId_;
  HWND parent_;
  HWND hwnd_ = nullptr;
  INT_PTR result_ = IDABORT;
};
