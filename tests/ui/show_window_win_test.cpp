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

class ShowWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QuilloryShowWindowTest";
    RegisterClassA(&windowClass);
  }
  // Caption and system menu: a window of the kind whose first show the rule replaces.
  // Created hidden, as the program's main window is.
  static HWND NewWindow() {
    return CreateWindowExA(0, "QuilloryShowWindowTest", "Quillory show test", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  static void StartedWith(int show) {
    g_startupShow = show;
    g_firstCall = true;
  }
};

TEST_F(ShowWindowTest, ShowNormalShowsANormalWindowWhateverTheStarterAskedForTheFirstCall) {
  const struct {
    int startupShow;
    const char* name;
  } cases[] = {{SW_HIDE, "hidden"},
               {SW_SHOWMINNOACTIVE, "minimised"},
               {SW_SHOWMAXIMIZED, "maximised"},
               {SW_SHOWNORMAL, "normal"}};
  for (const auto& c : cases) {
    HWND window = NewWindow();
    ASSERT_NE(window, nullptr);
    StartedWith(c.startupShow);
    ShowNormalWindow(window, ShowLikeAFirstCall);
    EXPECT_TRUE(IsWindowVisible(window)) << "started " << c.name;
    EXPECT_FALSE(IsIconic(window)) << "started " << c.name;
    EXPECT_FALSE(IsZoomed(window)) << "started " << c.name;
    DestroyWindow(window);
  }
}

TEST_F(ShowWindowTest, HidingAHiddenWindowLeavesTheFirstCallUnmade) {
  // Explorer's SW_SHOWNORMAL would turn a first hide into a show.
  HWND window = NewWindow();
  ASSERT_NE(window, nullptr);
  StartedWith(SW_SHOWNORMAL);
  HideShownWindow(window, ShowLikeAFirstCall);
  EXPECT_FALSE(IsWindowVisible(window));
  // Shown and hidden again later, it hides.
  ShowNormalWindow(window, ShowLikeAFirstCall);
  HideShownWindow(window, ShowLikeAFirstCall);
  EXPECT_FALSE(IsWindowVisible(window));
  DestroyWindow(window);
}

}  // namespace
