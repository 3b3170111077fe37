#pragma once
// The program's one window: the options dialog, hidden most of the time, and the hub of
// the tray icon's messages, the menu's commands and the one-second tick.
#include "ui/framework/dialog_win.h"

class CDialogMain : public CDialog {
 public:
  CDialogMain();

  // Shows the options, filled from the stored values, in front of every window.
  void ShowOptions();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  BOOL OnInitDialog() override;
  bool ShowsWhenIdle() const override;
  void OnOK() override;
  void OnCancel() override;
  bool OnCommand(WORD id, WORD notifyCode, HWND control) override;
  void OnTimer(UINT_PTR timerId) override;
  BOOL OnQueryEndSession() override;
  void OnEndSession(BOOL ending) override;

 private:
  void Hide();
  // WM_WINDOWPOSCHANGING: keeps the window hidden while the options were not asked for,
  // against a show from outside the program.
  void KeepHidden(WINDOWPOS& position) const;
  void UnlockId();
  void OpenServicePage(const char* path);
  void ShowMenu();
};
