#include "ui/framework/show_window_win.h"

void ShowNormalWindow(HWND window, ShowWindowFunction show) {
  show(window, SW_SHOWNORMAL);
  // Not again when the first call did as asked: showing an active window again moves the
  // dialog's focus back to its first control.
  if (!IsWindowVisible(window) || IsIconic(window) || IsZoomed(window)) show(window, SW_SHOWNORMAL);
}

void HideShownWindow(HWND window, ShowWindowFunction show) {
  if (IsWindowVisible(window)) show(window, SW_HIDE);
}
