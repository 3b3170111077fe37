#include "ui/item_commands.h"

#include <optional>
#include <utility>

#include "core/session_state.h"
#include "service/site_identification.h"
#include "resources/menu_ids.h"

PageInfo SessionItemService::IdentifyCurrentPage() {
  const SupportedSiteList sites = session_.supportedSites.Get();
  return browser_.ParseSiteInformation(session_.accountId.Get(), session_.currentUrl.Get(), *sites);
}

std::string SessionItemService::GetItemId(const PageInfo& page) {
  return database_.GetItemId(session_.accountId.Get(), page.siteName, page.siteItemId);
}

PageInfo SessionItemService::GetItem(const std::string& itemId) { return database_.GetItem(itemId); }

std::string SessionItemService::InsertItem(const PageInfo& page) {
  return database_.InsertItem(session_.accountId.Get(), page);
}

void SessionItemService::DeleteItem(const std::string& itemId) { database_.DeleteItem(itemId); }

MediaMetadataRead SessionItemService::GetMediaMetadata(const std::string& itemId) {
  return database_.GetMediaMetadata(itemId);
}

void SessionItemService::UpdateItemMetadata(const std::string& itemId, const std::string& metadataText) {
  database_.UpdateItemMetadata(itemId, metadataText);
}

namespace {

// The metadata of `itemId` when it reads whole; otherwise tells the user that nothing was
// changed and gives nothing.
std::optional<MediaMetadata> ReadWhole(const std::string& itemId, ItemService& service,
                                       const ItemCommandOutput& output) {
  MediaMetadataRead read = service.GetMediaMetadata(itemId);
  if (read.Whole()) return std::move(read.metadata);
  output.logWarning(std::string("Item ") + itemId +
                    (read.outcome == ReadOutcome::kLost ? " could not be read" : " was read only in part") +
                    "; the command changed nothing");
  output.update(kColourRed, kItemUnreadableTip, -1);
  return std::nullopt;
}

// Sets the list or the progress of the page's item, adding the item first when the
// account has none for the page.
void SetMediaField(PageInfo& page, MediaField field, const std::string& value, ItemService& service,
                   const ItemCommandOutput& output) {
  std::string itemId = service.GetItemId(page);
  if (itemId.empty()) {
    itemId = service.InsertItem(page);
    // Nothing was added: writing under no id or showing a state would both be untrue.
    if (itemId.empty()) return;
    // The service's record carries the time it stored.
    page = service.GetItem(itemId);
  }
  // Also after an insert: when the lookup failed for an item that exists, the insert
  // hands back its id, and its other state must survive the write.
  std::optional<MediaMetadata> read = ReadWhole(itemId, service, output);
  if (!read) return;
  MediaMetadata& metadata = *read;
  if (field == MediaField::kFolder) {
    metadata.mediaFolder = value;
    // What is in the collection is no longer being downloaded; a wish list says nothing of it.
    const MediaListEntry* entry = FindMediaEntry(MediaField::kFolder, value);
    if (entry != nullptr && entry->endsDownloading) metadata.mediaDownloading = false;
  } else {
    metadata.mediaProgress = value;
  }
  service.UpdateItemMetadata(itemId, BuildMetadataText(metadata));
  ShowMediaStatus(page, metadata, output.update);
}

// Clears the list or the progress; an item left with neither is deleted instead.
void ClearMediaField(PageInfo& page, MediaField field, ItemService& service, const ItemCommandOutput& output) {
  const std::string itemId = service.GetItemId(page);
  if (itemId.empty()) return;
  std::optional<MediaMetadata> read = ReadWhole(itemId, service, output);
  if (!read) return;
  MediaMetadata& metadata = *read;
  std::string& cleared = field == MediaField::kFolder ? metadata.mediaFolder : metadata.mediaProgress;
  const std::string& other = field == MediaField::kFolder ? metadata.mediaProgress : metadata.mediaFolder;
  if (other.empty()) {
    service.DeleteItem(itemId);
    page.addedUtc = 0;
  } else {
    cleared.clear();
    service.UpdateItemMetadata(itemId, BuildMetadataText(metadata));
  }
  ShowMediaStatus(page, metadata, output.update);
}

}  // namespace

void SetMediaFolder(PageInfo& page, const std::string& folder, ItemService& service,
                    const ItemCommandOutput& output) {
  SetMediaField(page, MediaField::kFolder, folder, service, output);
}

void SetMediaProgress(PageInfo& page, const std::string& progress, ItemService& service,
                      const ItemCommandOutput& output) {
  SetMediaField(page, MediaField::kProgress, progress, service, output);
}

void RemoveFromList(PageInfo& page, ItemService& service, const ItemCommandOutput& output) {
  ClearMediaField(page, MediaField::kFolder, service, output);
}

void ClearProgress(PageInfo& page, ItemService& service, const ItemCommandOutput& output) {
  ClearMediaField(page, MediaField::kProgress, service, output);
}

void ToggleItem(ItemService& service, const ItemCommandOutput& output) {
  PageInfo page = service.IdentifyCurrentPage();
  if (page.siteType == kSiteTypeNotSupported) return;
  if (page.addedUtc == 0) {
    const std::string itemId = service.InsertItem(page);
    // Nothing was added: "watching since" would be untrue.
    if (itemId.empty()) return;
    page = service.GetItem(itemId);
  } else {
    const std::string itemId = service.GetItemId(page);
    // Without an id nothing can be deleted; saying "not watching" would be untrue.
    if (itemId.empty()) return;
    service.DeleteItem(itemId);
    page.addedUtc = 0;
  }
  ShowPageStatus(page, output.update, output.clock);
}

bool IsItemCommand(unsigned commandId) {
  return commandId == ID_TRAY_ITEM_COMMAND || commandId == ID_TRAY_REMOVE || commandId == ID_TRAY_CLEAR_PROGRESS ||
         FindMediaCommand(commandId) != nullptr;
}

bool RunItemCommand(unsigned commandId, ItemService& service, const ItemCommandOutput& output) {
  if (!IsItemCommand(commandId)) return false;
  if (commandId == ID_TRAY_ITEM_COMMAND) {
    ToggleItem(service, output);
    return true;
  }
  PageInfo page = service.IdentifyCurrentPage();
  if (commandId == ID_TRAY_REMOVE) {
    RemoveFromList(page, service, output);
  } else if (commandId == ID_TRAY_CLEAR_PROGRESS) {
    ClearProgress(page, service, output);
  } else {
    const MediaListEntry& entry = *FindMediaCommand(commandId);
    SetMediaField(page, entry.field, entry.value, service, output);
  }
  return true;
}
