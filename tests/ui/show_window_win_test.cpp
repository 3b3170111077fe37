#include "ui/framework/show_window_win.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Windows' rule for the process's first ShowWindow call: the starter's STARTUPINFO show
// command is used in place of the caller's. Wine does not imitate it, so it is imitated
// here, on a real window.
int g_startupShow = SW_SHOWNORMAL;
bool g_firstCall = true;
std::vector<int> g_asked;  // the commands asked for, before any replacement
BOOL WINAPI ShowLikeAFirstCall(HWND window, int command) {
  g_asked.push_back(command);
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
    g_asked.clear();
  }
};

TEST_F(ShowWindowTest, ShowNormalShowsANormalWindowWhateverTheStarterAskedForTheFirstCall) {
  // A second call only where the first went wrong: showing a dialog again moves its focus.
  const std::vector<int> once{SW_SHOWNORMAL};
  const std::vector<int> twice{SW_SHOWNORMAL, SW_SHOWNORMAL};
  const struct {
    int startupShow;
    const char* name;
    std::vector<int> calls;
  } cases[] = {{SW_HIDE, "hidden", twice},
               {SW_SHOWMINNOACTIVE, "minimised", twice},
               {SW_SHOWMAXIMIZED, "maximised", twice},
               {SW_SHOWNOACTIVATE, "not activated", once},
               {SW_SHOWNORMAL, "normal", once}};
  for (const auto& c : cases) {
    HWND window = NewWindow();
    ASSERT_NE(window, nullptr);
    StartedWith(c.startupShow);
    ShowNormalWindow(window, ShowLikeAFirstCall);
    EXPECT_TRUE(IsWindowVisible(window)) << "started " << c.name;
    EXPECT_FALSE(IsIconic(window)) << "started " << c.name;
    EXPECT_FALSE(IsZoomed(window)) << "started " << c.name;
    EXPECT_EQ(g_asked, c.calls) << "started " << c.name;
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
