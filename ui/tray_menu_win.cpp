#include "ui/tray_menu_win.h"

#include <cstddef>
#include <iterator>

#include "core/media_lists.h"
#include "core/session_state.h"
#include "service/site_identification.h"
#include "resources/menu_ids.h"
#include "resources/resource.h"
#include "service/database.h"

namespace {

// The media list table repeats the menu's command numbers (core/ stays free of the
// resource headers); a change to one side alone fails the build here.
constexpr unsigned kMenuMediaCommands[] = {ID_TRAY_IN_COLLECTION, ID_TRAY_WISH_LIST_HIGH, ID_TRAY_WISH_LIST_LOW,
                                           ID_TRAY_STARTED,       ID_TRAY_COMPLETED,      ID_TRAY_UNAVAILABLE};
constexpr bool MediaCommandsMatchMenu() {
  if (std::size(kMediaLists) != std::size(kMenuMediaCommands)) return false;
  for (std::size_t i = 0; i < std::size(kMediaLists); ++i) {
    if (kMediaLists[i].command != kMenuMediaCommands[i]) return false;
  }
  return true;
}
static_assert(MediaCommandsMatchMenu(), "kMediaLists and resources/menu_ids.h disagree on a command");

void Grey(HMENU menu, UINT command) { EnableMenuItem(menu, command, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED); }

// Relabels the entry at `position` that opens a submenu. Passing the submenu back with
// MF_POPUP keeps it: without it ModifyMenu destroys the submenu.
void RelabelSubmenuEntry(HMENU popup, int position, const std::string& label) {
  HMENU submenu = GetSubMenu(popup, position);
  ModifyMenuA(popup, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING | MF_POPUP,
              reinterpret_cast<UINT_PTR>(submenu), label.c_str());
}

// The entries of a field stand at the top of its submenu in the table's order, so the
// radio group is found by position and needs no consecutive command numbers.
void MarkRadio(HMENU submenu, MediaField field, unsigned mark) {
  const MediaListEntry* entry = FindMediaCommand(mark);
  // A mark of the other field (or none) leaves this submenu's group alone.
  if (entry == nullptr || entry->field != field) return;
  const UINT last = static_cast<UINT>(MediaEntryCount(field) - 1);
  CheckMenuRadioItem(submenu, 0, last, static_cast<UINT>(MediaEntryPosition(*entry)), MF_BYPOSITION);
}

void AdjustMediaMenu(HMENU popup, const TrayMenuModel& model) {
  RelabelSubmenuEntry(popup, TRAY_MEDIA_ITEM_POSITION, model.itemLabel);
  RelabelSubmenuEntry(popup, TRAY_MEDIA_PROGRESS_POSITION, model.progressLabel);
  HMENU items = GetSubMenu(popup, TRAY_MEDIA_ITEM_POSITION);
  HMENU progress = GetSubMenu(popup, TRAY_MEDIA_PROGRESS_POSITION);
  MarkRadio(items, MediaField::kFolder, model.folderMark);
  MarkRadio(progress, MediaField::kProgress, model.progressMark);
  if (!model.removeEnabled) Grey(items, ID_TRAY_REMOVE);
  if (!model.clearEnabled) Grey(progress, ID_TRAY_CLEAR_PROGRESS);
}

void AdjustPageMenu(HMENU popup, const TrayMenuModel& model) {
  ModifyMenuA(popup, ID_TRAY_ITEM_COMMAND, MF_BYCOMMAND | MF_STRING, ID_TRAY_ITEM_COMMAND,
              model.itemCommandLabel.c_str());
  if (!model.itemCommandEnabled) Grey(popup, ID_TRAY_ITEM_COMMAND);
}

}  // namespace

void HandBackTheKeyboard(HWND dialog, WPARAM beforeMenu) {
  const HWND before = reinterpret_cast<HWND>(beforeMenu);
  // A click elsewhere already activated another window; a shown dialog is the user's.
  if (IsWindowVisible(dialog) || GetForegroundWindow() != dialog) return;
  // Allowed: this process is the foreground one (SetForegroundWindow, Remarks).
  // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-setforegroundwindow
  if (before != nullptr && before != dialog && IsWindow(before)) SetForegroundWindow(before);
  // Still active (nothing to go back to, or it was refused): the dialog manager put the
  // focus on its first tab stop when it was activated; with no focus, keys reach the
  // active window as system keys, which press no button (WM_SYSKEYDOWN).
  HWND focus = GetFocus();
  if (focus != nullptr && (focus == dialog || IsChild(dialog, focus))) SetFocus(nullptr);
}

UniqueMenu LoadTrayMenu(const TrayMenuModel& model, HINSTANCE module) {
  UniqueMenu menu(LoadMenuW(module, MAKEINTRESOURCEW(model.menuId)));
  HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
  if (!popup) return UniqueMenu();
  if (model.menuId == IDR_TRAY_MENU_MEDIA) {
    AdjustMediaMenu(popup, model);
  } else {
    AdjustPageMenu(popup, model);
  }
  return menu;
}

void TrackTrayMenu(HWND dialog, POINT where, HMENU menu) {
  const HWND before = GetForegroundWindow();
  // Works while the dialog is hidden too; without it the menu would stay open when the
  // user clicks elsewhere.
  SetForegroundWindow(dialog);
  TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, where.x, where.y, 0, dialog,
                 nullptr);
  // Without a message to the owner after the menu returns, the next menu of a tray icon
  // may fail to close. TrackPopupMenu, Remarks:
  // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-trackpopupmenu
  PostMessageW(dialog, WM_NULL, 0, 0);
  // The chosen command is already posted (no TPM_RETURNCMD) and runs first, while this
  // process is still the foreground one: "Show Options" may then bring the dialog to the
  // front and "Access Account" start the browser in front (SetForegroundWindow, Remarks).
  // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-setforegroundwindow
  PostMessageW(dialog, WM_APP_TRAY_MENU_CLOSED, reinterpret_cast<WPARAM>(before), 0);
}

void ShowTrayMenu(HWND dialog, POINT where, ItemService& service) {
  const UniqueMenu menu = LoadTrayMenu(CurrentTrayMenuModel(service), GetModuleHandleW(nullptr));
  if (menu) TrackTrayMenu(dialog, where, menu.Get());
}

void ShowTrayMenu(HWND dialog, POINT where) {
  SessionItemService service(g_browser, g_database, g_session);
  ShowTrayMenu(dialog, where, service);
}
