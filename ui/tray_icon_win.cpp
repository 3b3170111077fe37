#include "ui/tray_icon_win.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "core/ansi_text.h"
#include "core/log.h"
#include "core/session_state.h"
#include "resources/icon_ids.h"
#include "ui/status_text.h"
#include "ui/tray_icon_core.h"

namespace {

constexpr int kIconSize = 32;
// How long removal waits for the worker's shell call to end before it gives up.
constexpr DWORD kRemovalWaitMs = 5000;

BOOL CallShell(DWORD message, NOTIFYICONDATAA* record) { return Shell_NotifyIconA(message, record); }

std::atomic<NotifyIconFunction> g_notify{CallShell};

POINT g_clickPosition{};

// One shell call for one state of the icon; the picture lives only for the call, since
// the shell keeps its own copy.
bool NotifyShell(TrayShellCall call, const TrayIconLook& look) {
  NOTIFYICONDATAA data{};
  data.cbSize = kNotifyIconRecordSize;
  data.hWnd = reinterpret_cast<HWND>(look.window);
  data.uID = 0;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = look.callbackMessage;
  UniqueIcon picture;
  if (look.picture && call != TrayShellCall::kDelete) picture = TrayIcon::BuildIcon(look.colour, look.number);
  data.hIcon = picture.Get();
  // Copied verbatim, never used as a format; cut to what the record holds on a character
  // boundary, double-byte or UTF-8 (the shell converts the tip with the ANSI code page).
  const std::size_t length = ansi::FitBytes(look.tip, sizeof data.szTip - 1);
  std::memcpy(data.szTip, look.tip.data(), length);
  data.szTip[length] = '\0';
  const DWORD message = call == TrayShellCall::kAdd ? NIM_ADD : call == TrayShellCall::kModify ? NIM_MODIFY : NIM_DELETE;
  return g_notify.load()(message, &data) != FALSE;
}

void LogTrayLine(bool error, const char* text) {
  WriteLog(&g_session.logFile, error ? LOG_ERROR : LOG_INFO, "%s", text);
}

TrayIconCore& Core() {
  static TrayIconCore core(&NotifyShell, &LogTrayLine);
  return core;
}

// Waits until the thread inside the shell has worked off the removal, taking in only
// messages sent to this thread (the shell's own among them), never posted ones: no
// handler of ours runs here but what a sent message brings.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-msgwaitformultipleobjectsex
void WaitUntilRemoved() {
  const ULONGLONG end = GetTickCount64() + kRemovalWaitMs;
  while (!Core().Idle()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) {
      WriteLog(&g_session.logFile, LOG_ERROR, "Tray icon removal still waits for the shell");
      return;
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_SENDMESSAGE, 0);
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

// The frame of the pictures: rows 0-3 and 30-31 across, columns 0, 1, 30, 31 over rows 8-29.
void PaintFrame(HDC dc, COLORREF colour) {
  for (int x = 0; x < kIconSize; ++x) {
    for (int y : {0, 1, 2, 3, 30, 31}) SetPixel(dc, x, y, colour);
  }
  for (int y = 8; y <= 29; ++y) {
    for (int x : {0, 1, 30, 31}) SetPixel(dc, x, y, colour);
  }
}

void TakeClickPosition() {
  POINT point{};
  if (GetCursorPos(&point)) g_clickPosition = point;
}

}  // namespace

void TrayIcon::Update(StatusColour colour, const std::string& tipText, int number) {
  Core().Update(colour, tipText, number);
}

UniqueIcon TrayIcon::BuildIcon(StatusColour colour, int number) {
  const int id = (number >= 0 && number <= 15) ? IDI_TRAY_NUMBER_0 + number : IDI_TRAY_FRAME;
  const UniqueIcon loaded(static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, kIconSize, kIconSize, LR_DEFAULTCOLOR)));
  ICONINFO info{};
  if (!loaded || !GetIconInfo(loaded.Get(), &info)) return UniqueIcon();
  // GetIconInfo hands us copies of both bitmaps; they are ours to delete.
  const UniqueBitmap colourBitmap(info.hbmColor);
  const UniqueBitmap mask(info.hbmMask);
  const UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
  {
    ScopedSelection selection(dc.Get(), colourBitmap.Get());
    if (selection.Selected()) PaintFrame(dc.Get(), colour);
  }
  return UniqueIcon(CreateIconIndirect(&info));
}

void TrayIcon::ShowMediaStatus(const PageInfo& page, const MediaMetadata& metadata) {
  ::ShowMediaStatus(page, metadata, &TrayIcon::Update);
}

void TrayIcon::ShowPageStatus(const PageInfo& page) { ::ShowPageStatus(page, &TrayIcon::Update); }

bool CreateTrayIcon(HWND window, UINT callbackMessage) {
  return Core().Create(reinterpret_cast<std::uintptr_t>(window), callbackMessage, false);
}

bool RemoveAndDeleteTrayIcon() {
  const TrayRemoval removal = Core().Remove();
  if (removal == TrayRemoval::kAfterAnotherThreadsCall) WaitUntilRemoved();
  return removal != TrayRemoval::kNoIcon;
}

bool TrayIconRemovedForGood() { return Core().RemovalBegun(); }

void RebuildTrayIconAfterTaskbarCreated(HWND window) {
  Core().Create(reinterpret_cast<std::uintptr_t>(window), kTrayIconCallbackMessage, true);
}

LRESULT HandleTrayIconMessage(HWND window, LPARAM mouseMessage, const TrayIconActions& actions) {
  switch (mouseMessage) {
    case WM_LBUTTONDOWN:
      TakeClickPosition();
      SetTimer(window, kTrayClickTimer, GetDoubleClickTime(), nullptr);
      break;
    case WM_LBUTTONDBLCLK:
      KillTimer(window, kTrayClickTimer);
      if (actions.showOptions) actions.showOptions();
      break;
    case WM_RBUTTONDOWN:
      TakeClickPosition();
      if (actions.showTrayMenu) actions.showTrayMenu();
      break;
    default:
      break;
  }
  return 0;
}

bool HandleTrayClickTimer(HWND window, UINT_PTR timerId, const TrayIconActions& actions) {
  if (timerId != kTrayClickTimer) return false;
  KillTimer(window, kTrayClickTimer);
  if (actions.showTrayMenu) actions.showTrayMenu();
  return true;
}

POINT TrayClickPosition() { return g_clickPosition; }

void SetNotifyIconFunction(NotifyIconFunction function) {
  g_notify = function ? function : CallShell;
  Core().Reset();
}
