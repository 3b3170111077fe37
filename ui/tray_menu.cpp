#include "ui/tray_menu.h"

#include "core/site_types.h"
#include "resources/menu_ids.h"

namespace {

// The command carrying the radio mark: none for an empty or unknown text.
unsigned MarkedCommand(MediaField field, const std::string& value) {
  const MediaListEntry* entry = FindMediaEntry(field, value);
  return entry != nullptr ? entry->command : 0;
}

}  // namespace

TrayMenuModel PageMenuModel(const PageInfo& page) {
  TrayMenuModel model;
  model.menuId = IDR_TRAY_MENU;
  model.itemCommandEnabled = true;
  const SiteTypeEntry* site = FindSiteType(page.siteType);
  if (site == nullptr || site->commandNotListed == nullptr) {
    model.itemCommandLabel = "No Applicable Operation";
    model.itemCommandEnabled = false;
    return model;
  }
  model.itemCommandLabel = page.addedUtc != 0 ? site->commandListed : site->commandNotListed;
  return model;
}

TrayMenuModel MediaMenuModel(const MediaMetadata& metadata) {
  TrayMenuModel model;
  model.menuId = IDR_TRAY_MENU_MEDIA;
  // An unknown list or progress text still counts as a state: "Update ..." without a mark.
  const bool listed = !metadata.mediaFolder.empty();
  model.itemLabel = listed ? "Update Item" : "Add Item";
  model.folderMark = listed ? MarkedCommand(MediaField::kFolder, metadata.mediaFolder) : 0;
  model.removeEnabled = listed;
  const bool progressed = !metadata.mediaProgress.empty();
  model.progressLabel = progressed ? "Update Progress" : "Add Progress";
  model.progressMark = progressed ? MarkedCommand(MediaField::kProgress, metadata.mediaProgress) : 0;
  model.clearEnabled = progressed;
  return model;
}

TrayMenuModel CurrentTrayMenuModel(ItemService& service) {
  const PageInfo page = service.IdentifyCurrentPage();
  const SiteTypeEntry* site = FindSiteType(page.siteType);
  if (site == nullptr || !site->mediaItem) return PageMenuModel(page);
  const std::string itemId = service.GetItemId(page);
  return MediaMenuModel(service.GetMediaMetadata(itemId).metadata);
}
