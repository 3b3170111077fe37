#include "ui/tray_icon_win.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "core/ansi_text.h"
#include "core/log.h"
#include "core/session_state.h"
#include "resources/icon_ids.h"
#include "ui/status_text.h"

namespace {

constexpr int kIconSize = 32;

BOOL CallShell(DWORD message, NOTIFYICONDATAA* record) { return Shell_NotifyIconA(message, record); }

// Guards the pointer, the icon's record and the shell function for whole operations.
// Recursive because Shell_NotifyIconA waits in a sent message, and while it waits the
// thread takes in messages sent to its windows ("TaskbarCreated", WM_QUERYENDSESSION),
// whose handlers come back here: the re-entered operation must not wait on itself.
// https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-sendmessage (Remarks)
std::recursive_mutex g_trayMutex;
using TrayLock = std::lock_guard<std::recursive_mutex>;
// Shared so that an operation keeps its object alive while a re-entered one replaces it.
std::shared_ptr<TrayIcon> g_trayIcon;
NotifyIconFunction g_notify = CallShell;

POINT g_clickPosition{};

bool Notify(DWORD message, NOTIFYICONDATAA& record) { return g_notify(message, &record) != FALSE; }

// The frame of the pictures: rows 0-3 and 30-31 across, columns 0, 1, 30, 31 over rows 8-29.
void PaintFrame(HDC dc, COLORREF colour) {
  for (int x = 0; x < kIconSize; ++x) {
    for (int y : {0, 1, 2, 3, 30, 31}) SetPixel(dc, x, y, colour);
  }
  for (int y = 8; y <= 29; ++y) {
    for (int x : {0, 1, 30, 31}) SetPixel(dc, x, y, colour);
  }
}

void ReplaceTrayIconLocked(HWND window, UINT callbackMessage) {
  // Out of the pointer before the shell is called, so a re-entered call sees no icon.
  if (const std::shared_ptr<TrayIcon> old = std::move(g_trayIcon)) old->Remove();
  try {
    g_trayIcon = std::make_shared<TrayIcon>(window, callbackMessage);
  } catch (const std::bad_alloc&) {
    g_trayIcon.reset();  // no icon; every update is skipped
  }
}

void TakeClickPosition() {
  POINT point{};
  if (GetCursorPos(&point)) g_clickPosition = point;
}

}  // namespace

TrayIcon::TrayIcon(HWND window, UINT callbackMessage) {
  data_.cbSize = kNotifyIconRecordSize;
  data_.hWnd = window;
  data_.uID = 0;
  data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data_.uCallbackMessage = callbackMessage;
  data_.hIcon = nullptr;
  std::strcpy(data_.szTip, "Quillory");
  if (Notify(NIM_ADD, data_)) {
    WriteLog(&g_session.logFile, LOG_INFO, "Tray icon created");
  } else {
    WriteLog(&g_session.logFile, LOG_ERROR, "Tray icon could not be created");
  }
}

void TrayIcon::Remove() {
  if (Notify(NIM_DELETE, data_)) {
    WriteLog(&g_session.logFile, LOG_INFO, "Tray icon removed");
  } else {
    WriteLog(&g_session.logFile, LOG_ERROR, "Tray icon could not be removed");
  }
}

void UpdateTrayIconLocked(TrayIcon& icon, StatusColour colour, const std::string& tipText, int number) {
  // A copy: a call re-entered while the shell waits may change or replace the object.
  NOTIFYICONDATAA data = icon.data_;
  // The shell copies the picture, so ours is destroyed when this update ends.
  const UniqueIcon picture = TrayIcon::BuildIcon(colour, number);
  data.hIcon = picture.Get();
  // Copied verbatim, never used as a format; cut to what the record holds on a character
  // boundary, double-byte or UTF-8 (the shell converts the tip with the ANSI code page).
  const std::size_t length = ansi::FitBytes(tipText, sizeof data.szTip - 1);
  std::memcpy(data.szTip, tipText.data(), length);
  data.szTip[length] = '\0';

  if (!Notify(NIM_MODIFY, data)) {
    // Removed or replaced by a re-entered shutdown or rebuild: adding it back would
    // leave an icon that nobody owns.
    if (g_trayIcon.get() != &icon) return;
    // The shell has lost the icon: add it again with the new picture and tip.
    Notify(NIM_DELETE, data);
    WriteLog(&g_session.logFile, LOG_ERROR, "Tray icon could not be modified");
    if (Notify(NIM_ADD, data)) {
      WriteLog(&g_session.logFile, LOG_INFO, "Tray icon rebuilt");
    } else {
      WriteLog(&g_session.logFile, LOG_ERROR, "Tray icon could not be rebuilt");
    }
  }
}

void TrayIcon::Update(StatusColour colour, const std::string& tipText, int number) {
  TrayLock lock(g_trayMutex);
  if (const std::shared_ptr<TrayIcon> icon = g_trayIcon) UpdateTrayIconLocked(*icon, colour, tipText, number);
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
  TrayLock lock(g_trayMutex);
  ReplaceTrayIconLocked(window, callbackMessage);
  return g_trayIcon != nullptr;
}

bool RemoveAndDeleteTrayIcon() {
  TrayLock lock(g_trayMutex);
  const std::shared_ptr<TrayIcon> icon = std::move(g_trayIcon);
  if (!icon) return false;
  icon->Remove();
  return true;
}

void RebuildTrayIconAfterTaskbarCreated(HWND window) {
  TrayLock lock(g_trayMutex);
  ReplaceTrayIconLocked(window, kTrayIconCallbackMessage);
  if (g_trayIcon) WriteLog(&g_session.logFile, LOG_INFO, "Tray icon rebuilt after crash");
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
  TrayLock lock(g_trayMutex);
  g_notify = function ? function : CallShell;
}
