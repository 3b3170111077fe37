#pragma once
// The program's icon in the notification area: a black square whose frame shows a status
// colour, with an optional number and a tooltip. There is at most one, reached through
// the functions below. No lock is held while the shell is called: a change asked for
// while a shell call is under way (on another thread, or from a message handled inside
// that call) is made right after it, by the thread that made the call
// (ui/tray_icon_core.h). Removal is final for the process.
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
  // Shows a new picture (frame colour, number 0-15 or none) and tooltip on the
  // process-wide icon; nothing when there is none or it was removed. The tip is cut to
  // 127 bytes on a character boundary of the ANSI code page. Any thread; never waits
  // for another thread's shell call.
  static void Update(StatusColour colour, const std::string& tipText, int number);

  // A new icon from picture 112 + number (0 to 15) or else 111, with the frame
  // repainted in `colour`. Null when the picture could not be loaded.
  static UniqueIcon BuildIcon(StatusColour colour, int number);

  // The status of a page (and a media item's metadata) shown through Update.
  static void ShowMediaStatus(const PageInfo& page, const MediaMetadata& metadata);
  static void ShowPageStatus(const PageInfo& page);
};

// Creates the process-wide icon (replacing any earlier one) with the tip "Quillory" and
// no picture. True when the object was made, whatever the shell answered; false once
// the icon was removed for good.
bool CreateTrayIcon(HWND window, UINT callbackMessage = kTrayIconCallbackMessage);
// Removes and deletes the process-wide icon for good; false when there was none. Main
// thread. While the worker is inside a shell call, the worker deletes the icon right
// after it; this waits for that (up to a few seconds) taking in the messages sent to
// the thread meanwhile, so the shell never waits on us. Inside a shell call of this
// thread (the end of the session taken in by it), the deletion is made at once, nested
// in that call, since the process may end as soon as the handler returns.
bool RemoveAndDeleteTrayIcon();
// True once RemoveAndDeleteTrayIcon was called: nothing adds the icon again.
bool TrayIconRemovedForGood();
// For the registered "TaskbarCreated" message: the shell has lost the icon, so replace
// the object by a new one for `window`. Nothing once the icon was removed for good.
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
// Null restores Shell_NotifyIconA. Also starts afresh (no icon, not removed): call it
// before the icon is made.
using NotifyIconFunction = BOOL (*)(DWORD message, NOTIFYICONDATAA* record);
void SetNotifyIconFunction(NotifyIconFunction function);
