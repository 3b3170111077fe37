#include "ui/tray_menu.h"

#include "resources/menu_ids.h"

namespace {

constexpr char kSiteTypeMedia[] = "media";

unsigned FolderCommand(const std::string& folder) {
  if (folder == kFolderInCollection) return ID_TRAY_IN_COLLECTION;
  if (folder == kFolderWishListHigh) return ID_TRAY_WISH_LIST_HIGH;
  if (folder == kFolderWishListLow) return ID_TRAY_WISH_LIST_LOW;
  return 0;
}

unsigned ProgressCommand(const std::string& progress) {
  if (progress == kProgressStarted) return ID_TRAY_STARTED;
  if (progress == kProgressCompleted) return ID_TRAY_COMPLETED;
  if (progress == kProgressUnavailable) return ID_TRAY_UNAVAILABLE;
  return 0;
}

}  // namespace

TrayMenuModel PageMenuModel(const PageInfo& page) {
  TrayMenuModel model;
  model.menuId = IDR_TRAY_MENU;
  model.itemCommandEnabled = true;
  const bool added = page.addedUtc != 0;
  if (page.siteType == "investment" || page.siteType == "store") {
    model.itemCommandLabel = added ? "Stop Watching Item" : "Start Watching Item";
  } else if (page.siteType == "profile") {
    model.itemCommandLabel = added ? "Mark As Unsent" : "Mark As Sent";
  } else {
    model.itemCommandLabel = "No Applicable Operation";
    model.itemCommandEnabled = false;
  }
  return model;
}

TrayMenuModel MediaMenuModel(const MediaMetadata& metadata) {
  TrayMenuModel model;
  model.menuId = IDR_TRAY_MENU_MEDIA;
  // An unknown list or progress text still counts as a state: "Update ..." without a mark.
  const bool listed = !metadata.mediaFolder.empty();
  model.itemLabel = listed ? "Update Item" : "Add Item";
  model.folderMark = listed ? FolderCommand(metadata.mediaFolder) : 0;
  model.removeEnabled = listed;
  const bool progressed = !metadata.mediaProgress.empty();
  model.progressLabel = progressed ? "Update Progress" : "Add Progress";
  model.progressMark = progressed ? ProgressCommand(metadata.mediaProgress) : 0;
  model.clearEnabled = progressed;
  return model;
}

TrayMenuModel CurrentTrayMenuModel(ItemService& service) {
  const PageInfo page = service.IdentifyCurrentPage();
  if (page.siteType != kSiteTypeMedia) return PageMenuModel(page);
  const std::string itemId = service.GetItemId(page);
  return MediaMenuModel(service.GetMediaMetadata(itemId).metadata);
}
