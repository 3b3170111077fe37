#include "ui/framework/show_window_win.h"

void ShowNormalWindow(HWND window, ShowWindowFunction show) {
  show(window, SW_SHOWNORMAL);
  if (!IsWindowVisible(window) || IsIconic(window) || IsZoomed(window)) show(window, SW_SHOWNORMAL);
}
