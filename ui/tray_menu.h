#pragma once
// What the tray menu shows for the page in front: which of the two menus, the labels of
// the entries that change, which entries are grey and where the radio marks stand.
// Portable; ui/tray_menu_win.h turns it into the real menu.
#include <string>

#include "core/page_info.h"
#include "service/media_metadata.h"
#include "ui/item_commands.h"

struct TrayMenuModel {
  unsigned menuId = 0;  // IDR_TRAY_MENU or IDR_TRAY_MENU_MEDIA

  // Menu 180: the text of the single item command and whether it can be chosen.
  std::string itemCommandLabel;
  bool itemCommandEnabled = false;

  // Menu 184: the texts of the two submenu entries, the command carrying each radio
  // mark (0 for none), and whether "Remove" and "Clear" can be chosen.
  std::string itemLabel;
  std::string progressLabel;
  unsigned folderMark = 0;
  unsigned progressMark = 0;
  bool removeEnabled = false;
  bool clearEnabled = false;

  friend bool operator==(const TrayMenuModel& a, const TrayMenuModel& b) {
    return a.menuId == b.menuId && a.itemCommandLabel == b.itemCommandLabel &&
           a.itemCommandEnabled == b.itemCommandEnabled && a.itemLabel == b.itemLabel &&
           a.progressLabel == b.progressLabel && a.folderMark == b.folderMark && a.progressMark == b.progressMark &&
           a.removeEnabled == b.removeEnabled && a.clearEnabled == b.clearEnabled;
  }
};

// Menu 180 for a page that is not a media page.
TrayMenuModel PageMenuModel(const PageInfo& page);
// Menu 184 for a media item with this metadata.
TrayMenuModel MediaMenuModel(const MediaMetadata& metadata);

// Identifies the current page and, for a media page, reads its item's id and metadata
// (both requests even when the id is empty), then chooses the menu.
TrayMenuModel CurrentTrayMenuModel(ItemService& service);
