#pragma once
// The tray menu as a real Windows menu: loaded from resources 180 and 184, adjusted to
// the page in front, shown at the click position and destroyed when it closes. The
// chosen command reaches the owner window as WM_COMMAND.
#include <windows.h>

#include "core/unique_resource_win.h"
#include "ui/item_commands.h"
#include "ui/tray_menu.h"

struct MenuTraits {
  using Type = HMENU;
  static Type Invalid() { return nullptr; }
  static void Close(Type h) { DestroyMenu(h); }  // submenus go with it
};
using UniqueMenu = UniqueResource<MenuTraits>;

// Loads the menu the model names from `module` and sets its labels, grey entries and
// radio marks. The shown popup is GetSubMenu(menu, 0). Null when it could not be loaded.
UniqueMenu LoadTrayMenu(const TrayMenuModel& model, HINSTANCE module);

// Shows the popup of a loaded menu with its left edge at where.x and top at where.y,
// owned by `dialog`, which is brought to the front first so that a click elsewhere
// closes the menu. Returns when the menu has closed, with the chosen WM_COMMAND posted
// to `dialog` and WM_APP_TRAY_MENU_CLOSED behind it, whose wParam names the window that
// was in front before the menu.
void TrackTrayMenu(HWND dialog, POINT where, HMENU menu);

// For WM_APP_TRAY_MENU_CLOSED, with its wParam: a hidden `dialog` still in front keeps
// neither the foreground (it goes back to the window in front before the menu, when that
// can take it) nor the keyboard focus, so that no key meant for another window reaches
// its controls. A dialog shown meanwhile, or no longer in front, is left alone.
void HandBackTheKeyboard(HWND dialog, WPARAM beforeMenu);

// Builds the menu for the current page as `service` tells it, shows it and destroys it.
void ShowTrayMenu(HWND dialog, POINT where, ItemService& service);
// The same with the program's service objects and session.
void ShowTrayMenu(HWND dialog, POINT where);
