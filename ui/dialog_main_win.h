#pragma once
// The program's one window: hidden options dialog and hub of the tray's messages.
#include "ui/framework/dialog_win.h"

class CDialogMain : public CDialog {
 public:
  CDialogMain();

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override;
  bool OnCommand(WORD id, WORD notifyCode, HWND control) override;
  void OnTimer(UINT_PTR timerId) override;
  BOOL OnQueryEndSession() override;

 private:
  void Hide();
};
