// The real tray menu: loaded from the resources this executable carries as the program
// does, adjusted, tracked at the click position under Wine and destroyed afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "service/service_base_url.h"
#include "core/media_lists.h"
#include "core/session_state.h"
#include "core/settings_store_win.h"
#include "resources/menu_ids.h"
#include "resources/resource.h"
#include "tests/support/loopback_http_server_win.h"
#include "tests/tray_menu/scripted_service_win.h"
#include "ui/tray_menu_win.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One line per entry: "id text" or "text >" for a submenu (its entries follow, indented),
// "-" for a separator; " [grey]" for a disabled and greyed entry, " (o)" for a radio mark.
std::vector<std::string> Describe(HMENU menu, const std::string& indent = "") {
  std::vector<std::string> lines;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char text[80] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) {
      lines.push_back(indent + "?");
      continue;
    }
    if (info.fType & MFT_SEPARATOR) {
      lines.push_back(indent + "-");
      continue;
    }
    std::string line = indent + (info.hSubMenu ? std::string(text) + " >" : std::to_string(info.wID) + " " + text);
    if ((info.fState & MFS_GRAYED) == MFS_GRAYED) line += " [grey]";
    if (info.fState & MFS_CHECKED) line += (info.fType & MFT_RADIOCHECK) ? " (o)" : " [x]";
    lines.push_back(line);
    if (info.hSubMenu) {
      for (const std::string& sub : Describe(info.hSubMenu, indent + "  ")) lines.push_back(sub);
    }
  }
  return lines;
}

// What the owner window saw while the menu was tracked.
struct Tracking {
  HMENU popup = nullptr;             // the first popup shown
  std::vector<std::string> entries;  // its entries when it was shown
  RECT menuWindow{};                 // where the menu's window stood
  std::vector<WPARAM> keys;          // posted to the menu, one per timer tick, then it is closed
  std::vector<UINT> commands;        // WM_COMMAND ids received
  std::vector<HWND> frontAtCommand;  // the foreground window as each command ran
  bool handedBack = false;           // WM_APP_TRAY_MENU_CLOSED handled
  bool handedBackBeforeCommand = false;
  HWND destroyWhileShown = nullptr;  // a window destroyed while the menu is up
  bool nullPosted = false;           // WM_NULL found in the owner's queue after the menu
  // Given the focus while the menu is up, as Windows' dialog manager gives it to the first
  // tab stop when the menu's SetForegroundWindow activates the dialog (Wine does not).
  HWND focusWhileShown = nullptr;
};
Tracking g_tracking;

constexpr UINT_PTR kCloseTimer = 77;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITMENUPOPUP:
      if (!g_tracking.popup) {
        g_tracking.popup = reinterpret_cast<HMENU>(wParam);
        g_tracking.entries = Describe(g_tracking.popup);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kCloseTimer) {
        if (g_tracking.focusWhileShown) SetFocus(std::exchange(g_tracking.focusWhileShown, nullptr));
        if (g_tracking.destroyWhileShown) DestroyWindow(std::exchange(g_tracking.destroyWhileShown, nullptr));
        if (HWND menuWindow = FindWindowA("#32768", nullptr)) GetWindowRect(menuWindow, &g_tracking.menuWindow);
        if (!g_tracking.keys.empty()) {
          PostMessageA(hwnd, WM_KEYDOWN, g_tracking.keys.front(), 0);
          g_tracking.keys.erase(g_tracking.keys.begin());
        } else {
          EndMenu();
        }
      }
      return 0;
    case WM_COMMAND:
      g_tracking.commands.push_back(LOWORD(wParam));
      g_tracking.frontAtCommand.push_back(GetForegroundWindow());
      if (g_tracking.handedBack) g_tracking.handedBackBeforeCommand = true;
      return 0;
    case WM_APP_TRAY_MENU_CLOSED:
      g_tracking.handedBack = true;
      HandBackTheKeyboard(hwnd, wParam);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

class TrayMenuWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_tracking = Tracking();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QuilloryTrayMenuOwner";
    RegisterClassA(&windowClass);
    // Hidden, as the options dialog is while the menu is used.
    owner_ = CreateWindowExA(0, "QuilloryTrayMenuOwner", "Quillory - Corvanta", WS_POPUP | WS_CAPTION, 0, 0, 200, 100,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner_, nullptr);
    g_session.accountId.Set("demo-account");
    g_session.supportedSites.Set(
        std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"media.example.test/"}));
  }
  void TearDown() override {
    g_session.accountId.Set("");
    g_session.currentUrl.Set("");
    g_session.supportedSites.Set(std::make_shared<const std::vector<std::string>>());
    DestroyWindow(owner_);
  }

  // Shows the menu with a timer that closes it (after posting any keys), then delivers
  // the WM_COMMAND that a chosen entry leaves in the queue.
  void Show(POINT where, ItemService* service) {
    SetTimer(owner_, kCloseTimer, 100, nullptr);
    if (service) {
      ShowTrayMenu(owner_, where, *service);
    } else {
      ShowTrayMenu(owner_, where);
    }
    KillTimer(owner_, kCloseTimer);
    MSG msg;
    while (PeekMessageA(&msg, owner_, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_NULL) g_tracking.nullPosted = true;
      DispatchMessageA(&msg);
    }
  }

  HWND owner_ = nullptr;
};

TrayMenuModel MediaModel(const char* item, unsigned folderMark, bool remove, const char* progress,
                         unsigned progressMark, bool clear) {
  TrayMenuModel model;
  model.menuId = IDR_TRAY_MENU_MEDIA;
  model.itemLabel = item;
  model.folderMark = folderMark;
  model.removeEnabled = remove;
  model.progressLabel = progress;
  model.progressMark = progressMark;
  model.clearEnabled = clear;
  return model;
}

TrayMenuModel PageModel(const char* label, bool enabled) {
  TrayMenuModel model;
  model.menuId = IDR_TRAY_MENU;
  model.itemCommandLabel = label;
  model.itemCommandEnabled = enabled;
  return model;
}

TEST(TrayMenuLoadTest, LoadedMenusCarryTheModelsLabelsGreyEntriesAndMarks) {
  struct Case {
    const char* name;
    TrayMenuModel model;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"media item not listed", MediaModel("Add Item", 0, false, "Add Progress", 0, false),
       {"181 Access Account", "182 Show Options", "-", "Add Item >", "  185 In Collection", "  186 Wish List (High)",
        "  187 Wish List (Low)", "  -", "  188 Remove [grey]", "Add Progress >", "  189 Started", "  190 Completed",
        "  191 Unavailable", "  -", "  192 Clear [grey]", "-", "193 Exit"}},
      {"media item with list and progress",
       MediaModel("Update Item", ID_TRAY_WISH_LIST_HIGH, true, "Update Progress", ID_TRAY_UNAVAILABLE, true),
       {"181 Access Account", "182 Show Options", "-", "Update Item >", "  185 In Collection",
        "  186 Wish List (High) (o)", "  187 Wish List (Low)", "  -", "  188 Remove", "Update Progress >",
        "  189 Started", "  190 Completed", "  191 Unavailable (o)", "  -", "  192 Clear", "-", "193 Exit"}},
      {"unknown list: no mark", MediaModel("Update Item", 0, true, "Add Progress", 0, false),
       {"181 Access Account", "182 Show Options", "-", "Update Item >", "  185 In Collection",
        "  186 Wish List (High)", "  187 Wish List (Low)", "  -", "  188 Remove", "Add Progress >", "  189 Started",
        "  190 Completed", "  191 Unavailable", "  -", "  192 Clear [grey]", "-", "193 Exit"}},
      {"unsupported page", PageModel("No Applicable Operation", false),
       {"181 Access Account", "182 Show Options", "-", "183 No Applicable Operation [grey]", "-", "193 Exit"}},
      {"profile", PageModel("Mark As Unsent", true),
       {"181 Access Account", "182 Show Options", "-", "183 Mark As Unsent", "-", "193 Exit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UniqueMenu menu = LoadTrayMenu(c.model, GetModuleHandleA(nullptr));
    ASSERT_TRUE(menu);
    EXPECT_THAT(Describe(GetSubMenu(menu.Get(), 0)), ElementsAreArray(c.entries));
  }
}

// The media list table and the menu resource name the same entries in the same order:
// the marks are set by position and the commands looked up by number.
TEST(TrayMenuLoadTest, MediaSubmenusHoldTheTablesEntriesInItsOrderThenTheirClearingCommand) {
  const UniqueMenu menu(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAY_MENU_MEDIA)));
  ASSERT_TRUE(menu);
  HMENU popup = GetSubMenu(menu.Get(), 0);
  struct Submenu {
    MediaField field;
    int position;
    UINT clearing;
  } submenus[] = {{MediaField::kFolder, TRAY_MEDIA_ITEM_POSITION, ID_TRAY_REMOVE},
                  {MediaField::kProgress, TRAY_MEDIA_PROGRESS_POSITION, ID_TRAY_CLEAR_PROGRESS}};
  for (const Submenu& s : submenus) {
    HMENU submenu = GetSubMenu(popup, s.position);
    ASSERT_NE(submenu, nullptr);
    std::vector<UINT> expected;
    for (const MediaListEntry& entry : kMediaLists) {
      if (entry.field == s.field) expected.push_back(entry.command);
    }
    constexpr UINT kSeparator = 0xFFFF0000u;
    expected.push_back(kSeparator);
    expected.push_back(s.clearing);
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(submenu); ++i) {
      const bool separator = (GetMenuState(submenu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
      ids.push_back(separator ? kSeparator : GetMenuItemID(submenu, i));
    }
    EXPECT_EQ(ids, expected) << "submenu at " << s.position;
  }
}

TEST_F(TrayMenuWinTest, MediaMenuIsTrackedAtTheClickPositionAndDestroyedAfterwards) {
  g_session.currentUrl.Set("https://media.example.test/item/m-1001");
  ScriptedService script;
  script.Answer(1, 200, R"({"site_type":"media","site_name":"ExampleMedia","site_item_id":"m-1001",)"
                        R"("added_utc":"1700000000"})");
  script.Answer(2, 200, "item-42");
  script.Answer(3, 200, R"({"metadata":"{\"mediaFolder\":\"WISH_LIST_HIGH_PRIORITY\",\"mediaProgress\":\"STARTED\"}"})");
  SessionItemService service(script.Browser(), script.Database(), g_session);

  Show(POINT{120, 90}, &service);

  ASSERT_NE(g_tracking.popup, nullptr) << "the menu was shown";
  EXPECT_THAT(g_tracking.entries,
              ElementsAre("181 Access Account", "182 Show Options", "-", "Update Item >", "  185 In Collection",
                          "  186 Wish List (High) (o)", "  187 Wish List (Low)", "  -", "  188 Remove",
                          "Update Progress >", "  189 Started (o)", "  190 Completed", "  191 Unavailable", "  -",
                          "  192 Clear", "-", "193 Exit"));
  EXPECT_EQ(g_tracking.menuWindow.left, 120);
  EXPECT_EQ(g_tracking.menuWindow.top, 90);
  EXPECT_FALSE(IsMenu(g_tracking.popup)) << "destroyed when it closed";
  EXPECT_TRUE(g_tracking.nullPosted) << "a benign message after the menu, so that it closes properly next time";
  EXPECT_THAT(g_tracking.commands, IsEmpty());
  EXPECT_EQ(script.Requests().size(), 3u);  // identification, item id, metadata
}

TEST_F(TrayMenuWinTest, ChosenEntryReachesTheOwnerAsItsCommand) {
  g_session.currentUrl.Set("https://media.example.test/shop/5001");
  ScriptedService script;
  script.Answer(1, 200, R"({"site_type":"store","site_name":"Shop","site_item_id":"5001","added_utc":"1700000000"})");
  SessionItemService service(script.Browser(), script.Database(), g_session);
  // Down to "Access Account", "Show Options", past the separator to 183, then choose it.
  g_tracking.keys = {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN};
  HWND browser = CreateWindowExA(0, "QuilloryTrayMenuOwner", "Page - Browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300,
                                 200, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(browser, nullptr);
  SetForegroundWindow(browser);

  Show(POINT{40, 40}, &service);
  const HWND frontAfter = GetForegroundWindow();
  DestroyWindow(browser);

  EXPECT_THAT(g_tracking.entries, ElementsAre("181 Access Account", "182 Show Options", "-",
                                              "183 Stop Watching Item", "-", "193 Exit"));
  EXPECT_THAT(g_tracking.commands, ElementsAre(ID_TRAY_ITEM_COMMAND));
  // The command runs while this process is still in front, so that it may bring a window
  // forward; the foreground is handed back only after it.
  EXPECT_THAT(g_tracking.frontAtCommand, ElementsAre(owner_));
  EXPECT_TRUE(g_tracking.handedBack);
  EXPECT_FALSE(g_tracking.handedBackBeforeCommand);
  EXPECT_EQ(frontAfter, browser);
}

// The dialog's entry point, with the process-wide service objects.
TEST_F(TrayMenuWinTest, UnsupportedPageGetsTheGreyEntryWithoutAnyRequest) {
  LoopbackHttpServer server;
  RegistrySet(HKEY_CURRENT_USER, "Software\\Quillory", "ServiceBaseUrl", server.Url(""));
  ReadServiceBaseUrl();
  g_session.currentUrl.Set("https://elsewhere.example.test/");

  Show(POINT{10, 10}, nullptr);

  EXPECT_THAT(g_tracking.entries, ElementsAre("181 Access Account", "182 Show Options", "-",
                                              "183 No Applicable Operation [grey]", "-", "193 Exit"));
  EXPECT_THAT(server.Requests(), IsEmpty());
  RegistryDelete(HKEY_CURRENT_USER, "Software\\Quillory", "ServiceBaseUrl");
  ReadServiceBaseUrl();
}

// The menu makes the dialog the foreground window even while it is hidden, and Windows
// then gives the focus to its first tab stop: the user's next keys, meant for the window
// that was in front, would go to the hidden dialog. After the menu the foreground goes
// back to that window and the hidden dialog keeps no focus; a shown dialog keeps both.
// With no other window to go back to (the dialog itself was in front, or that window
// went away meanwhile) the hidden dialog stays in front but still keeps no focus.
TEST_F(TrayMenuWinTest, AHiddenOwnerKeepsNeitherTheForegroundNorTheFocusAfterTheMenu) {
  HWND browser = CreateWindowExA(0, "QuilloryTrayMenuOwner", "Page - Browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300,
                                 200, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(browser, nullptr);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 100, 20, owner_, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  g_session.currentUrl.Set("https://elsewhere.example.test/");  // no request
  enum class Before { kBrowser, kTheDialog, kGoneMeanwhile };
  struct Case {
    const char* name;
    bool ownerShown;
    Before before;
    HWND foregroundAfter;  // null: not checked
    HWND focusAfter;
  } cases[] = {
      {"hidden", false, Before::kBrowser, browser, nullptr},
      {"shown: the options are the user's", true, Before::kBrowser, owner_, edit},
      {"hidden, the dialog was in front before", false, Before::kTheDialog, owner_, nullptr},
      {"hidden, the window in front before went away", false, Before::kGoneMeanwhile, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowWindow(owner_, c.ownerShown ? SW_SHOW : SW_HIDE);
    HWND front = c.before == Before::kTheDialog ? owner_ : browser;
    if (c.before == Before::kGoneMeanwhile) {
      front = CreateWindowExA(0, "QuilloryTrayMenuOwner", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 320, 220, 200,
                              100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
      ASSERT_NE(front, nullptr);
      g_tracking.destroyWhileShown = front;
    }
    SetForegroundWindow(front);
    ASSERT_EQ(GetForegroundWindow(), front);
    g_tracking.focusWhileShown = edit;

    Show(POINT{10, 10}, nullptr);

    ASSERT_NE(g_tracking.popup, nullptr) << "the menu was shown";
    EXPECT_TRUE(g_tracking.handedBack);
    EXPECT_EQ(g_tracking.focusWhileShown, nullptr) << "the focus was given while the menu was up";
    EXPECT_EQ(g_tracking.destroyWhileShown, nullptr);
    if (c.foregroundAfter != nullptr) {
      EXPECT_EQ(GetForegroundWindow(), c.foregroundAfter);
    }
    HWND focus = GetFocus();
    EXPECT_EQ(focus != nullptr && (focus == owner_ || IsChild(owner_, focus)) ? focus : nullptr, c.focusAfter);
    g_tracking = Tracking();
  }
  ShowWindow(owner_, SW_HIDE);
  DestroyWindow(browser);
}

}  // namespace
