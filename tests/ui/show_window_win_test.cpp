#include "ui/framework/show_window_win.h"

#include <gtest/gtest.h>

namespace {

// Windows' rule for the process's first ShowWindow call: the starter's STARTUPINFO show
// command is used in place of the caller's. Wine does not imitate it, so it is imitated
// here, on a real window.
int g_startupShow = SW_SHOWNORMAL;
bool g_firstCall = true;
BOOL WINAPI ShowLikeAFirstCall(HWND window, int command) {
  if (g_firstCall) {
    g_firstCall = false;
    command = g_startupShow;
  }
  return ShowWindow(window, command);
}

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(ShowNormalWindow, ShowsANormalWindowWhateverTheStarterAskedForTheFirstCall) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = PlainWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "QuilloryShowWindowTest";
  RegisterClassA(&windowClass);
  const struct {
    int startupShow;
    const char* name;
  } cases[] = {{SW_HIDE, "hidden"},
               {SW_SHOWMINNOACTIVE, "minimised"},
               {SW_SHOWMAXIMIZED, "maximised"},
               {SW_SHOWNORMAL, "normal"}};
  for (const auto& c : cases) {
    // Caption and system menu: a window of the kind whose first show the rule replaces.
    HWND window = CreateWindowExA(0, "QuilloryShowWindowTest", "Quillory show test", WS_OVERLAPPEDWINDOW, 10, 10,
                                  200, 150, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    g_startupShow = c.startupShow;
    g_firstCall = true;
    ShowNormalWindow(window, ShowLikeAFirstCall);
    EXPECT_TRUE(IsWindowVisible(window)) << "started " << c.name;
    EXPECT_FALSE(IsIconic(window)) << "started " << c.name;
    EXPECT_FALSE(IsZoomed(window)) << "started " << c.name;
    // A later call is made as asked: the window stays normal with one call.
    ShowWindow(window, SW_HIDE);
    ShowNormalWindow(window, ShowLikeAFirstCall);
    EXPECT_TRUE(IsWindowVisible(window) && !IsIconic(window) && !IsZoomed(window)) << "second show, started " << c.name;
    DestroyWindow(window);
  }
}

}  // namespace
