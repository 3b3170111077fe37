#pragma once
// The program's icon in the notification area: a black square whose frame shows a status
// colour, with an optional number and a tooltip. There is at most one, reached through
// the functions below; one lock covers each whole operation on it and the pointer to it,
// so the dialog's thread and the worker never overlap and neither uses a deleted icon.
// A call re-entered on the same thread (from a message sent while the shell is called)
// runs at once instead of waiting on itself.
#include <windows.h>
#include <shellapi.h>

#include <cstddef>
#include <functional>
#include <string>

#include "core/page_info.h"
#include "service/media_metadata.h"
#include "ui/gdi_resource_win.h"
#include "core/status_colours.h"

// The message the shell sends to the dialog for mouse actions on the icon.
inline constexpr UINT kTrayIconCallbackMessage = WM_APP + 1000;
// Started by a left press; when it fires first, the press was a single click.
inline constexpr UINT_PTR kTrayClickTimer = 1225;

// The shell record's size as the program declares it: up to and including guidItem.
inline constexpr DWORD kNotifyIconRecordSize = offsetof(NOTIFYICONDATAA, hBalloonIcon);
static_assert(sizeof(void*) != 4 || kNotifyIconRecordSize == 504, "32-bit notify-icon record must be 504 bytes");

class TrayIcon {
 public:
  // Adds the icon with the tip "Quillory" and no picture yet. The object exists even
  // when the shell refused it; the next failing Update tries to add it again.
  TrayIcon(HWND window, UINT callbackMessage);
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Deletes the icon from the notification area.
  void Remove();

  // Shows a new picture (frame colour, number 0-15 or none) and tooltip on the
  // process-wide icon; nothing when there is none. The tip is cut to 127 bytes on a
  // character boundary of the ANSI code page. Any thread.
  static void Update(StatusColour colour, const std::string& tipText, int number);

  // A new icon from picture 112 + number (0 to 15) or else 111, with the frame
  // repainted in `colour`. Null when the picture could not be loaded.
  static UniqueIcon BuildIcon(StatusColour colour, int number);

  // The status of a page (and a media item's metadata) shown through Update.
  static void ShowMediaStatus(const PageInfo& page, const MediaMetadata& metadata);
  static void ShowPageStatus(const PageInfo& page);

 private:
  friend void UpdateTrayIconLocked(TrayIcon& icon, StatusColour colour, const std::string& tipText, int number);
  NOTIFYICONDATAA data_{};
};

// Creates the process-wide icon (replacing any earlier one). True when the object was
// made, whatever the shell answered.
bool CreateTrayIcon(HWND window, UINT callbackMessage = kTrayIconCallbackMessage);
// Removes and deletes the process-wide icon; false when there was none.
bool RemoveAndDeleteTrayIcon();
// For the registered "TaskbarCreated" message: the shell has lost the icon, so replace
// the object by a new one for `window`.
void RebuildTrayIconAfterTaskbarCreated(HWND window);

// The dialog's actions that the mouse on the icon triggers.
struct TrayIconActions {
  std::function<void()> showOptions;
  std::function<void()> showTrayMenu;
};
// For kTrayIconCallbackMessage, with its lParam. Returns 0, the handler's result.
LRESULT HandleTrayIconMessage(HWND window, LPARAM mouseMessage, const TrayIconActions& actions);
// For WM_TIMER; true when it was the click timer (stopped, then the menu shown).
bool HandleTrayClickTimer(HWND window, UINT_PTR timerId, const TrayIconActions& actions);
// Screen position of the last button press on the icon, where the menu goes. Main thread.
POINT TrayClickPosition();

// The shell call behind every add, modify and delete; tests observe it or make it fail.
// Null restores Shell_NotifyIconA.
using NotifyIconFunction = BOOL (*)(DWORD message, NOTIFYICONDATAA* record);
void SetNotifyIconFunction(NotifyIconFunction function);
