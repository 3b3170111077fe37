#include "ui/tray_icon_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/ansi_text.h"
#include "core/session_state.h"
#include "resources/icon_ids.h"
#include "resources/resource.h"
#include "tests/support/double_byte_code_page_win.h"
#include "tests/support/read_text_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/without_deadlock.h"

namespace {

constexpr int kSize = 32;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

using Pixels = std::vector<COLORREF>;  // row by row from the top, as COLORREF

bool IsFramePixel(int x, int y) {
  return y <= 3 || y >= 30 || ((x <= 1 || x >= 30) && y >= 8);
}

// The colour bitmap of an icon read back as 32-bit pixels; empty when it has none.
Pixels ReadPixels(HBITMAP bitmap, int size) {
  BITMAP info{};
  if (!bitmap || !GetObject(bitmap, sizeof info, &info) || info.bmWidth != size || info.bmHeight != size) return {};
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = size;
  format.bmiHeader.biHeight = -size;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> bits(static_cast<std::size_t>(size * size));
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(size), bits.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != size) return {};
  Pixels pixels;
  for (DWORD bgr : bits) pixels.push_back(RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF));
  return pixels;
}

struct IconPicture {
  Pixels colour;
  Pixels mask;
};

IconPicture ReadIcon(HICON icon, int size = kSize) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return {};
  const UniqueBitmap colour(info.hbmColor);
  const UniqueBitmap mask(info.hbmMask);
  return {ReadPixels(colour.Get(), size), ReadPixels(mask.Get(), size)};
}

IconPicture LoadResourcePicture(int id, int size = kSize) {
  const UniqueIcon icon(static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
  return ReadIcon(icon.Get(), size);
}

// ---- the shell calls, observed on their way to the real Shell_NotifyIconA ----

struct ShellCall {
  DWORD message;
  NOTIFYICONDATAA record;
  Pixels picture;  // the icon as it was during the call
  BOOL result;
};

std::mutex g_callsMutex;
std::vector<ShellCall> g_calls;
std::atomic<bool> g_refuseModify{false};
std::atomic<bool> g_refuseAdd{false};
std::atomic<bool> g_forwardToShell{true};
std::atomic<int> g_inside{0};
std::atomic<int> g_overlaps{0};

BOOL ObserveShell(DWORD message, NOTIFYICONDATAA* record) {
  if (g_inside.fetch_add(1) != 0) ++g_overlaps;
  ShellCall call{message, *record, record->hIcon ? ReadIcon(record->hIcon).colour : Pixels{}, FALSE};
  const bool refused = (message == NIM_MODIFY && g_refuseModify) || (message == NIM_ADD && g_refuseAdd);
  if (refused) {
    call.result = FALSE;
  } else if (g_forwardToShell) {
    call.result = Shell_NotifyIconA(message, record);
  } else {
    Sleep(1);  // stands for the shell's time, long enough for another thread to cut in
    call.result = TRUE;
  }
  {
    std::lock_guard<std::mutex> lock(g_callsMutex);
    g_calls.push_back(call);
  }
  g_inside.fetch_sub(1);
  return call.result;
}

std::vector<ShellCall> TakeCalls() {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  return std::exchange(g_calls, {});
}

std::vector<DWORD> Messages(const std::vector<ShellCall>& calls) {
  std::vector<DWORD> messages;
  for (const ShellCall& call : calls) messages.push_back(call.message);
  return messages;
}

LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND CreateTestWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = TestWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "QuilloryTrayTestWindow";
  RegisterClassA(&windowClass);
  return CreateWindowExA(0, "QuilloryTrayTestWindow", "Quillory tray test", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

// A record naming the same icon as the program's, for changes behind its back.
NOTIFYICONDATAA SameIcon(HWND hwnd) {
  NOTIFYICONDATAA record{};
  record.cbSize = sizeof record;
  record.hWnd = hwnd;
  record.uID = 0;
  return record;
}

class TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_session.logFile.Open((folder_.Path() / "log.txt").string()));
    window_ = CreateTestWindow();
    ASSERT_NE(window_, nullptr);
    SetNotifyIconFunction(ObserveShell);
  }
  void TearDown() override {
    RemoveAndDeleteTrayIcon();
    SetNotifyIconFunction(nullptr);
    g_refuseModify = false;
    g_refuseAdd = false;
    g_forwardToShell = true;
    TakeCalls();
    g_session.logFile.Close();
    DestroyWindow(window_);
  }

  // Log lines without their time stamps, as "INFO message" or "ERROR message"; read
  // and forgotten, so that each call returns what was written since the last.
  std::vector<std::string> TakeLogLines() {
    const std::string text = ReadBinaryFile(folder_.Path() / "log.txt");
    std::vector<std::string> lines;
    std::istringstream in(text.substr(logRead_));
    logRead_ = text.size();
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string rest = line.size() > 18 ? line.substr(18) : line;  // "[Mar-07][09:05:31]"
      if (rest.rfind("[ERROR] ", 0) == 0) {
        lines.push_back("ERROR " + rest.substr(8));
      } else if (rest.rfind(" ", 0) == 0) {
        lines.push_back("INFO " + rest.substr(1));
      } else {
        lines.push_back("? " + line);
      }
    }
    return lines;
  }

  TempFolder folder_;
  HWND window_ = nullptr;
  std::size_t logRead_ = 0;
};

using Lines = std::vector<std::string>;

// ---- the pictures ----

TEST(IconResources, TrayPicturesAreOpaqueBlackSquaresWithTheWhiteFrameAndDistinctNumbers) {
  std::vector<Pixels> insides;
  for (int id = IDI_TRAY_FRAME; id <= IDI_TRAY_NUMBER_LAST; ++id) {
    SCOPED_TRACE(id);
    const IconPicture picture = LoadResourcePicture(id);
    ASSERT_EQ(picture.colour.size(), static_cast<std::size_t>(kSize * kSize));
    EXPECT_EQ(picture.mask, Pixels(kSize * kSize, kBlack)) << "not fully opaque";
    Pixels inside;
    int whiteInside = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const COLORREF pixel = picture.colour[static_cast<std::size_t>(y * kSize + x)];
        if (IsFramePixel(x, y)) {
          EXPECT_EQ(pixel, kWhite) << x << "," << y;
          continue;
        }
        ASSERT_TRUE(pixel == kBlack || pixel == kWhite) << x << "," << y;
        // The digits keep a black margin to the frame, so the frame reads as a frame.
        if (x <= 2 || x >= 29 || y <= 4 || y >= 29) {
          EXPECT_EQ(pixel, kBlack) << x << "," << y;
        }
        inside.push_back(pixel);
        whiteInside += pixel == kWhite;
      }
    }
    if (id == IDI_TRAY_FRAME) {
      EXPECT_EQ(whiteInside, 0);
    } else {
      EXPECT_GT(whiteInside, 30) << "number too thin to read at tray size";
    }
    for (const Pixels& earlier : insides) EXPECT_NE(inside, earlier);
    insides.push_back(inside);
  }
}

TEST(IconResources, ApplicationIconIsSixteenPixelsRed) {
  const IconPicture picture = LoadResourcePicture(IDI_APPLICATION_ICON, 16);
  EXPECT_EQ(picture.colour, Pixels(16 * 16, RGB(255, 0, 0)));
}

TEST(BuildIcon, RepaintsExactlyTheFramePixelsOfTheChosenPicture) {
  struct Case {
    int number;
    int picture;
  };
  const Case cases[] = {{0, 112},  {7, 119},  {15, 127},  {-1, IDI_TRAY_FRAME},
                        {16, IDI_TRAY_FRAME}, {-2, IDI_TRAY_FRAME}, {INT_MIN, IDI_TRAY_FRAME}, {INT_MAX, IDI_TRAY_FRAME}};
  for (const COLORREF colour : {0x0000C8FFu, 0x00FF7F00u}) {  // amber and blue: not in the pictures' palette
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "number " << c.number << " colour " << std::hex << colour);
      const IconPicture original = LoadResourcePicture(c.picture);
      const UniqueIcon built = TrayIcon::BuildIcon(colour, c.number);
      const IconPicture picture = ReadIcon(built.Get());
      ASSERT_EQ(picture.colour.size(), original.colour.size());
      int repainted = 0;
      for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
          const std::size_t i = static_cast<std::size_t>(y * kSize + x);
          const COLORREF expected = IsFramePixel(x, y) ? colour : original.colour[i];
          EXPECT_EQ(picture.colour[i], expected) << x << "," << y;
          repainted += picture.colour[i] == colour;
        }
      }
      EXPECT_EQ(repainted, 280);
      EXPECT_EQ(picture.mask, original.mask);
    }
  }
}

// ---- adding, updating, removing against the shell ----

TEST_F(TrayIconTest, AddsWithoutPictureThenEachUpdateShowsANewPictureAndTipThatItThenDestroys) {
  ASSERT_TRUE(CreateTrayIcon(window_));
  std::vector<ShellCall> calls = TakeCalls();
  ASSERT_EQ(Messages(calls), std::vector<DWORD>{NIM_ADD});
  const NOTIFYICONDATAA& added = calls[0].record;
  EXPECT_TRUE(calls[0].result);
  EXPECT_EQ(added.cbSize, kNotifyIconRecordSize);
  EXPECT_EQ(added.hWnd, window_);
  EXPECT_EQ(added.uID, 0u);
  EXPECT_EQ(added.uFlags, 7u);
  EXPECT_EQ(added.uCallbackMessage, 0x83E8u);
  EXPECT_EQ(added.hIcon, nullptr);
  EXPECT_STREQ(added.szTip, "Quillory");
  EXPECT_EQ(TakeLogLines(), Lines{"INFO Tray icon created"});

  for (int round = 0; round < 2; ++round) {  // the same status again still builds a picture
    TrayIcon::Update(0x0000C8FF, "Quillory - Item on wish list (high)", 3);
    calls = TakeCalls();
    ASSERT_EQ(Messages(calls), std::vector<DWORD>{NIM_MODIFY});
    EXPECT_TRUE(calls[0].result);
    EXPECT_STREQ(calls[0].record.szTip, "Quillory - Item on wish list (high)");
    EXPECT_EQ(calls[0].record.uFlags, 7u);
    ASSERT_NE(calls[0].record.hIcon, nullptr);
    EXPECT_EQ(calls[0].picture, ReadIcon(TrayIcon::BuildIcon(0x0000C8FF, 3).Get()).colour);
    ICONINFO gone{};
    EXPECT_FALSE(GetIconInfo(calls[0].record.hIcon, &gone)) << "picture not destroyed after the update";
  }
  EXPECT_EQ(TakeLogLines(), Lines{});

  EXPECT_TRUE(RemoveAndDeleteTrayIcon());
  calls = TakeCalls();
  ASSERT_EQ(Messages(calls), std::vector<DWORD>{NIM_DELETE});
  EXPECT_TRUE(calls[0].result);
  EXPECT_EQ(TakeLogLines(), Lines{"INFO Tray icon removed"});

  EXPECT_FALSE(RemoveAndDeleteTrayIcon());
  TrayIcon::Update(kColourRed, "dropped", -1);
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(TakeLogLines(), Lines{});
}

TEST_F(TrayIconTest, TipIsCopiedVerbatimAndCutTo127Characters) {
  ASSERT_TRUE(CreateTrayIcon(window_));
  TakeCalls();
  const std::string exact(127, 'x');
  struct Case {
    std::string tip;
    std::string shown;
  };
  const Case cases[] = {
      {"Quillory - 100% %s %n %d done", "Quillory - 100% %s %n %d done"},
      {exact, exact},
      {exact + "yz", exact},
      {std::string(300, 'q'), std::string(127, 'q')},
      {"", ""},
  };
  for (const Case& c : cases) {
    TrayIcon::Update(kColourWhite, c.tip, -1);
    const std::vector<ShellCall> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].result);
    EXPECT_EQ(std::string(calls[0].record.szTip), c.shown);
  }
}

std::string Repeat(const char* text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(TrayIconTest, TipIsCutOnACharacterBoundaryOfTheDoubleByteCodePage) {
  QUILLORY_REQUIRE_CODE_PAGE_932();
  ASSERT_TRUE(CreateTrayIcon(window_));
  TakeCalls();
  const std::string fits = std::string(125, 'x') + kShiftJisTable;  // 127 bytes: whole
  struct Case {
    std::string tip;
    std::string shown;
  };
  const Case cases[] = {
      {fits, fits},
      {fits + "y", fits},
      // The character at bytes 127 and 128 would lose its trail byte: it goes whole.
      {std::string(126, 'x') + kShiftJisSo + "y", std::string(126, 'x')},
      {Repeat(kShiftJisAbility, 64), Repeat(kShiftJisAbility, 63)},  // 128 bytes of double-byte characters
  };
  for (const Case& c : cases) {
    TrayIcon::Update(kColourWhite, c.tip, -1);
    const std::vector<ShellCall> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(std::string(calls[0].record.szTip), c.shown);
  }
}

// Wine cannot make 65001 the ANSI code page, so the walk is told to use it: the shell
// converts the tip by the ANSI code page, and a cut inside a character would end it in
// an invalid sequence.
TEST_F(TrayIconTest, TipIsCutOnACharacterBoundaryOfTheUtf8CodePage) {
  struct Utf8CodePage {
    Utf8CodePage() { ansi::SetCodePage(ansi::CodePage{ansi::kCodePageUtf8, nullptr}); }
    ~Utf8CodePage() { ansi::SetCodePage(std::nullopt); }
  } utf8;
  ASSERT_TRUE(CreateTrayIcon(window_));
  TakeCalls();
  const std::string three = "\xE8\xA1\xA8";  // U+8868
  struct Case {
    std::string tip;
    std::string shown;
  };
  const Case cases[] = {
      {std::string(125, 'x') + three, std::string(125, 'x')},
      {std::string(124, 'x') + three + "y", std::string(124, 'x') + three},
      {std::string(124, 'x') + "\xF0\x9F\x98\x80", std::string(124, 'x')},
      {"x" + Repeat("\xC3\xA9", 64), "x" + Repeat("\xC3\xA9", 63)},
  };
  for (const Case& c : cases) {
    TrayIcon::Update(kColourWhite, c.tip, -1);
    const std::vector<ShellCall> calls = TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(std::string(calls[0].record.szTip), c.shown);
  }
}

TEST_F(TrayIconTest, UpdateWithoutIconObjectDoesNothing) {
  TrayIcon::Update(kColourGreen, "Quillory - Item not in list", -1);
  TrayIcon::ShowPageStatus(PageInfo{"store", "", "", 0});
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(TakeLogLines(), Lines{});
}

TEST_F(TrayIconTest, IconLostByTheShellIsAddedAgainByTheNextUpdate) {
  ASSERT_TRUE(CreateTrayIcon(window_));
  NOTIFYICONDATAA behindItsBack = SameIcon(window_);
  ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &behindItsBack));
  TakeCalls();
  TakeLogLines();

  TrayIcon::Update(kColourBlue, "Quillory - Item in collection", -1);
  std::vector<ShellCall> calls = TakeCalls();
  ASSERT_EQ(Messages(calls), (std::vector<DWORD>{NIM_MODIFY, NIM_DELETE, NIM_ADD}));
  EXPECT_FALSE(calls[0].result);
  EXPECT_TRUE(calls[2].result);
  EXPECT_STREQ(calls[2].record.szTip, "Quillory - Item in collection");
  EXPECT_EQ(calls[2].picture, ReadIcon(TrayIcon::BuildIcon(kColourBlue, -1).Get()).colour);
  EXPECT_EQ(TakeLogLines(), (Lines{"ERROR Tray icon could not be modified", "INFO Tray icon rebuilt"}));

  TrayIcon::Update(kColourBlue, "Quillory - Item in collection", -1);
  calls = TakeCalls();
  ASSERT_EQ(Messages(calls), std::vector<DWORD>{NIM_MODIFY});
  EXPECT_TRUE(calls[0].result);
}

TEST_F(TrayIconTest, RefusedAddsAreLoggedAndTriedAgainByTheNextUpdate) {
  g_refuseAdd = true;
  ASSERT_TRUE(CreateTrayIcon(window_)) << "the object lives on";
  EXPECT_EQ(TakeLogLines(), Lines{"ERROR Tray icon could not be created"});

  TrayIcon::Update(kColourRed, "Quillory - no internet access", -1);
  EXPECT_EQ(Messages(TakeCalls()), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_ADD}));
  EXPECT_EQ(TakeLogLines(), (Lines{"ERROR Tray icon could not be modified", "ERROR Tray icon could not be rebuilt"}));

  g_refuseAdd = false;
  TrayIcon::Update(kColourWhite, "Quillory", -1);
  const std::vector<ShellCall> calls = TakeCalls();
  ASSERT_EQ(Messages(calls), (std::vector<DWORD>{NIM_MODIFY, NIM_DELETE, NIM_ADD}));
  EXPECT_TRUE(calls[2].result);
  EXPECT_EQ(TakeLogLines(), (Lines{"ERROR Tray icon could not be modified", "INFO Tray icon rebuilt"}));
}

TEST_F(TrayIconTest, RemoveRefusedByTheShellIsLoggedAndTheObjectDeletedAllTheSame) {
  ASSERT_TRUE(CreateTrayIcon(window_));
  NOTIFYICONDATAA behindItsBack = SameIcon(window_);
  ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &behindItsBack));
  TakeLogLines();

  EXPECT_TRUE(RemoveAndDeleteTrayIcon());
  EXPECT_EQ(TakeLogLines(), Lines{"ERROR Tray icon could not be removed"});
  TakeCalls();
  TrayIcon::Update(kColourWhite, "Quillory", -1);
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(TrayIconTest, TaskbarCreatedReplacesTheIconWithAFreshOneWithoutPicture) {
  ASSERT_TRUE(CreateTrayIcon(window_));
  TrayIcon::Update(kColourBlue, "Quillory - Item in collection", 4);
  TakeCalls();
  TakeLogLines();

  RebuildTrayIconAfterTaskbarCreated(window_);
  std::vector<ShellCall> calls = TakeCalls();
  ASSERT_EQ(Messages(calls), (std::vector<DWORD>{NIM_DELETE, NIM_ADD}));
  EXPECT_TRUE(calls[1].result);
  EXPECT_EQ(calls[1].record.hWnd, window_);
  EXPECT_EQ(calls[1].record.uCallbackMessage, kTrayIconCallbackMessage);
  EXPECT_EQ(calls[1].record.hIcon, nullptr);
  EXPECT_STREQ(calls[1].record.szTip, "Quillory");
  EXPECT_EQ(TakeLogLines(),
            (Lines{"INFO Tray icon removed", "INFO Tray icon created", "INFO Tray icon rebuilt after crash"}));

  // Without an icon object yet, a new one is made all the same; after shutdown, none.
  ASSERT_TRUE(RemoveAndDeleteTrayIcon());
  SetNotifyIconFunction(ObserveShell);
  TakeLogLines();
  RebuildTrayIconAfterTaskbarCreated(window_);
  EXPECT_EQ(TakeLogLines(), (Lines{"INFO Tray icon created", "INFO Tray icon rebuilt after crash"}));
  ASSERT_TRUE(RemoveAndDeleteTrayIcon());
  TakeCalls();
  TakeLogLines();
  RebuildTrayIconAfterTaskbarCreated(window_);
  EXPECT_FALSE(CreateTrayIcon(window_));
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(TakeLogLines(), Lines{});
}

TEST_F(TrayIconTest, UpdatesFromTwoThreadsNeverOverlapRebuildsAndStopAtShutdown) {
  // Without the shell here: under Wine each icon it adds costs seconds.
  g_forwardToShell = false;
  ASSERT_TRUE(CreateTrayIcon(window_));
  g_refuseModify = true;  // every update takes its longest path: modify, delete, add
  std::atomic<bool> shutDown{false};
  // Bounded: whichever thread works the queue keeps working it while the others keep
  // asking, so unbounded askers could hold this thread in its own update for ever.
  auto worker = [&] {
    for (int i = 0; !shutDown && i < 5000; ++i) {
      TrayIcon::Update(kColourAmber, "Quillory - Item on wish list (low)", 2);
      std::this_thread::yield();
    }
    for (int i = 0; i < 20; ++i) TrayIcon::Update(kColourAmber, "Quillory", 2);
  };
  std::thread first(worker);
  std::thread second(worker);
  for (int i = 0; i < 30; ++i) {
    RebuildTrayIconAfterTaskbarCreated(window_);
    TrayIcon::Update(kColourWhite, "Quillory", -1);
  }
  EXPECT_TRUE(RemoveAndDeleteTrayIcon());
  EXPECT_FALSE(TakeCalls().empty());
  shutDown = true;
  first.join();
  second.join();

  EXPECT_TRUE(TakeCalls().empty()) << "an update reached the shell after the icon was deleted";
  EXPECT_EQ(g_overlaps.load(), 0);
}

// Stands for a message sent to the window while the shell call waits (Explorer's
// "TaskbarCreated", the end of the session): its handler comes back to the tray icon on
// the same thread before the shell call returns.
enum Reentry { kNone, kRebuild, kShutdown };
std::atomic<int> g_reentry{kNone};
std::atomic<DWORD> g_reentryDuring{NIM_MODIFY};
// The shell takes the call, then, before it answers, sends the window a message whose
// handler calls in again.
BOOL ReenterDuringCall(DWORD message, NOTIFYICONDATAA* record) {
  const BOOL result = ObserveShell(message, record);
  if (message == g_reentryDuring) {
    switch (g_reentry.exchange(kNone)) {
      case kRebuild: RebuildTrayIconAfterTaskbarCreated(record->hWnd); break;
      case kShutdown: RemoveAndDeleteTrayIcon(); break;
      default: break;
    }
  }
  return result;
}

// Whether the calls, taken in order by the shell, leave an icon.
bool IconLeft(const std::vector<DWORD>& messages) {
  bool icon = false;
  for (const DWORD message : messages) {
    if (message == NIM_ADD) icon = true;
    if (message == NIM_DELETE) icon = false;
  }
  return icon;
}

// Calls asked for while the shell waits act after that call; the removal (the end of the
// session, after whose handler the process may end) acts at once, nested in it.
TEST_F(TrayIconTest, CallsReenteredWhileTheShellWaitsActAfterThatCall) {
  g_forwardToShell = false;
  struct Case {
    const char* name;
    DWORD during;
    Reentry reentry;
    std::function<void()> before;
    std::function<void()> call;
    std::vector<DWORD> calls;
    Lines log;
    bool removedForGood;
  };
  HWND window = window_;
  const Case cases[] = {
      // "TaskbarCreated" inside an update: the rebuild follows the update.
      {"rebuild during an update", NIM_MODIFY, kRebuild, [window] { CreateTrayIcon(window); },
       [] { TrayIcon::Update(kColourBlue, "Quillory - Item in collection", -1); },
       {NIM_MODIFY, NIM_DELETE, NIM_ADD},
       {"INFO Tray icon removed", "INFO Tray icon created", "INFO Tray icon rebuilt after crash"}, false},
      // "TaskbarCreated" inside shutdown's delete: the icon is not added back.
      {"rebuild during shutdown", NIM_DELETE, kRebuild, [window] { CreateTrayIcon(window); },
       [] { RemoveAndDeleteTrayIcon(); }, {NIM_DELETE}, {"INFO Tray icon removed"}, true},
      // The end of the session inside start-up's add: deleted before its handler returns,
      // once more after the add in case the shell took the nested deletion first, and
      // start-up finds the icon removed for good.
      {"shutdown during start-up's add", NIM_ADD, kShutdown, [] {}, [window] { CreateTrayIcon(window); },
       {NIM_ADD, NIM_DELETE, NIM_DELETE}, {"INFO Tray icon removed", "INFO Tray icon created"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNotifyIconFunction(ReenterDuringCall);
    c.before();
    TakeCalls();
    TakeLogLines();
    g_reentryDuring = c.during;
    g_reentry = c.reentry;
    WithoutDeadlock(c.call, "a re-entered tray icon call waits on itself (deadlock)");
    const std::vector<DWORD> calls = Messages(TakeCalls());
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(IconLeft(calls), !c.removedForGood);
    EXPECT_EQ(TakeLogLines(), c.log);
    EXPECT_EQ(TrayIconRemovedForGood(), c.removedForGood);
    EXPECT_EQ(g_reentry.load(), kNone) << "the message never came";
    TrayIcon::Update(kColourWhite, "Quillory", -1);
    EXPECT_EQ(TakeCalls().size(), c.removedForGood ? 0u : 1u);
  }
  EXPECT_EQ(g_overlaps.load(), 0);
}

// The worker is inside the shell, which sends a message to the dialog's window before it
// answers (as Explorer may): the dialog's thread asks for changes without waiting, and
// shutdown's removal takes in that message while it waits for the worker's call.
std::atomic<HWND> g_sendTo{nullptr};
std::atomic<bool> g_workerInside{false};
std::atomic<bool> g_sendAnswered{false};
BOOL SendToTheWindowDuringModify(DWORD message, NOTIFYICONDATAA* record) {
  if (message == NIM_MODIFY && g_sendTo.load() != nullptr) {
    g_workerInside = true;
    DWORD_PTR answer = 0;
    g_sendAnswered = SendMessageTimeoutA(g_sendTo.exchange(nullptr), WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer) != 0;
  }
  return ObserveShell(message, record);
}

TEST_F(TrayIconTest, DialogThreadNeverWaitsOnTheWorkersShellCall) {
  g_forwardToShell = false;
  SetNotifyIconFunction(SendToTheWindowDuringModify);
  ASSERT_TRUE(CreateTrayIcon(window_));
  TakeCalls();
  g_sendTo = window_;
  std::thread worker([] { TrayIcon::Update(kColourAmber, "Quillory - worker", 2); });
  while (!g_workerInside) Sleep(1);

  // Until the window takes in the worker's message, the worker stays inside the shell.
  TrayIcon::Update(kColourWhite, "Quillory - dialog", -1);
  RebuildTrayIconAfterTaskbarCreated(window_);
  EXPECT_TRUE(TakeCalls().empty()) << "the dialog's changes went to the shell beside the worker's call";
  EXPECT_TRUE(RemoveAndDeleteTrayIcon());
  worker.join();
  EXPECT_TRUE(g_sendAnswered) << "the removal waited without taking in the shell's message";
  // The worker made the removal after its own call; what the removal overtook is dropped.
  EXPECT_EQ(Messages(TakeCalls()), (std::vector<DWORD>{NIM_MODIFY, NIM_DELETE}));
  EXPECT_EQ(g_overlaps.load(), 0);
}

// ---- mouse actions ----

struct ActionCounts {
  int options = 0;
  int menu = 0;
  TrayIconActions Actions() {
    return {[this] { ++options; }, [this] { ++menu; }};
  }
};

bool TimerStillRunning(HWND hwnd) { return KillTimer(hwnd, kTrayClickTimer) != FALSE; }

TEST_F(TrayIconTest, RightPressOpensTheMenuAtOnceWhereThePointerWas) {
  ActionCounts counts;
  ASSERT_TRUE(SetCursorPos(123, 45));
  EXPECT_EQ(HandleTrayIconMessage(window_, WM_RBUTTONDOWN, counts.Actions()), 0);
  EXPECT_EQ(counts.menu, 1);
  EXPECT_EQ(counts.options, 0);
  EXPECT_EQ(TrayClickPosition().x, 123);
  EXPECT_EQ(TrayClickPosition().y, 45);
  EXPECT_FALSE(TimerStillRunning(window_));
}

TEST_F(TrayIconTest, SingleLeftClickOpensTheMenuWhenTheDoubleClickTimeHasPassed) {
  ActionCounts counts;
  ASSERT_TRUE(SetCursorPos(200, 100));
  const auto pressed = std::chrono::steady_clock::now();
  EXPECT_EQ(HandleTrayIconMessage(window_, WM_LBUTTONDOWN, counts.Actions()), 0);
  EXPECT_EQ(counts.menu + counts.options, 0);
  EXPECT_EQ(TrayClickPosition().x, 200);
  EXPECT_EQ(TrayClickPosition().y, 100);
  ASSERT_TRUE(SetCursorPos(10, 10));  // the menu still goes where the button went down

  MSG message{};
  const auto deadline = pressed + std::chrono::seconds(10);
  bool fired = false;
  while (!fired && std::chrono::steady_clock::now() < deadline) {
    if (PeekMessageA(&message, window_, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      fired = HandleTrayClickTimer(window_, message.wParam, counts.Actions());
    } else {
      Sleep(5);
    }
  }
  ASSERT_TRUE(fired);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
  // Timers are not early; the margin only absorbs clock granularity.
  EXPECT_GE(waited.count() + 20, static_cast<long long>(GetDoubleClickTime()));
  EXPECT_EQ(counts.menu, 1);
  EXPECT_EQ(counts.options, 0);
  EXPECT_FALSE(TimerStillRunning(window_)) << "the click timer fires once";
  EXPECT_EQ(TrayClickPosition().x, 200);

  EXPECT_FALSE(HandleTrayClickTimer(window_, TIMER_TICK, counts.Actions()));
  EXPECT_EQ(counts.menu, 1);
}

TEST_F(TrayIconTest, DoubleClickOpensOnlyTheOptions) {
  ActionCounts counts;
  HandleTrayIconMessage(window_, WM_LBUTTONDOWN, counts.Actions());
  HandleTrayIconMessage(window_, WM_LBUTTONUP, counts.Actions());
  EXPECT_EQ(HandleTrayIconMessage(window_, WM_LBUTTONDBLCLK, counts.Actions()), 0);
  EXPECT_EQ(counts.options, 1);
  EXPECT_FALSE(TimerStillRunning(window_)) << "menu would still open";
  EXPECT_EQ(counts.menu, 0);
}

TEST_F(TrayIconTest, ReleasesMovesAndTheMiddleButtonDoNothing) {
  ActionCounts counts;
  ASSERT_TRUE(SetCursorPos(300, 200));
  HandleTrayIconMessage(window_, WM_RBUTTONDOWN, counts.Actions());
  counts = ActionCounts{};
  ASSERT_TRUE(SetCursorPos(5, 5));
  for (const LPARAM ignored : {WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN,
                               WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_CONTEXTMENU}) {
    EXPECT_EQ(HandleTrayIconMessage(window_, ignored, counts.Actions()), 0);
  }
  EXPECT_EQ(counts.menu + counts.options, 0);
  EXPECT_FALSE(TimerStillRunning(window_));
  EXPECT_EQ(TrayClickPosition().x, 300) << "only presses take the position";
}

}  // namespace
