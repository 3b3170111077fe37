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

bool SessionItemService::DeleteItem(const std::string& itemId) { return database_.DeleteItem(itemId); }

MediaMetadataRead SessionItemService::GetMediaMetadata(const std::string& itemId) {
  return database_.GetMediaMetadata(itemId);
}

bool SessionItemService::UpdateItemMetadata(const std::string& itemId, const std::string& metadataText) {
  return database_.UpdateItemMetadata(itemId, metadataText);
}

namespace {

using Step = ItemCommandProgress::Step;

// What one step came to.
enum class StepEnd { kGoOn, kEnded, kDeferred };

// The metadata of `itemId` when it reads whole; otherwise tells the user that nothing was
// changed and gives nothing. A deferred read tells nothing: it is made again later.
std::optional<MediaMetadata> ReadWhole(const std::string& itemId, ItemService& service,
                                       const ItemCommandOutput& output) {
  const unsigned deferredBefore = service.DeferredRequests();
  MediaMetadataRead read = service.GetMediaMetadata(itemId);
  if (read.Whole()) return std::move(read.metadata);
  if (service.DeferredRequests() != deferredBefore) return std::nullopt;
  output.logWarning(std::string("Item ") + itemId +
                    (read.outcome == ReadOutcome::kLost ? " could not be read" : " was read only in part") +
                    "; the command changed nothing");
  output.update(kColourRed, kItemUnreadableTip, -1);
  return std::nullopt;
}

bool IsToggle(const ItemCommandProgress& p) { return p.commandId == ID_TRAY_ITEM_COMMAND; }
bool IsClear(const ItemCommandProgress& p) {
  return p.commandId == ID_TRAY_REMOVE || p.commandId == ID_TRAY_CLEAR_PROGRESS;
}

// The media field the command changes, and for a setting command the value it sets.
MediaField FieldOf(const ItemCommandProgress& p) {
  if (p.commandId == ID_TRAY_REMOVE) return MediaField::kFolder;
  if (p.commandId == ID_TRAY_CLEAR_PROGRESS) return MediaField::kProgress;
  return FindMediaCommand(p.commandId)->field;
}

// Makes the change in the metadata read whole, and says which write carries it: an item
// left with neither a list nor a progress is deleted instead.
Step ChangeMetadata(ItemCommandProgress& p) {
  MediaMetadata& metadata = p.metadata;
  const MediaField field = FieldOf(p);
  if (IsClear(p)) {
    std::string& cleared = field == MediaField::kFolder ? metadata.mediaFolder : metadata.mediaProgress;
    const std::string& other = field == MediaField::kFolder ? metadata.mediaProgress : metadata.mediaFolder;
    if (other.empty()) return Step::kDelete;
    cleared.clear();
    return Step::kWrite;
  }
  const MediaListEntry& entry = *FindMediaCommand(p.commandId);
  if (field == MediaField::kFolder) {
    metadata.mediaFolder = entry.value;
    // What is in the collection is no longer being downloaded; a wish list says nothing of it.
    if (entry.endsDownloading) metadata.mediaDownloading = false;
  } else {
    metadata.mediaProgress = entry.value;
  }
  return Step::kWrite;
}

// Makes the command's next request. A request deferred by the message's budget leaves
// `p.next` as it was, so the same step is made again at the continuation: each step either
// only reads, or writes what repeating it leaves the same (an insert of an item that is
// there hands back its id, a metadata write carries the whole record, a delete is a delete).
StepEnd TakeStep(ItemCommandProgress& p, ItemService& service, const ItemCommandOutput& output) {
  constexpr StepEnd kGoOn = StepEnd::kGoOn;
  constexpr StepEnd kEnded = StepEnd::kEnded;
  const unsigned deferredBefore = service.DeferredRequests();
  const auto deferred = [&service, deferredBefore] { return service.DeferredRequests() != deferredBefore; };
  switch (p.next) {
    case Step::kIdentify:
      p.page = service.IdentifyCurrentPage();
      if (deferred()) return StepEnd::kDeferred;
      if (IsToggle(p)) {
        if (p.page.siteType == kSiteTypeNotSupported) return kEnded;
        // The target state is fixed here, so that going on later never undoes a step.
        p.watch = p.page.addedUtc == 0;
        p.next = p.watch ? Step::kInsert : Step::kLookUp;
      } else {
        p.next = Step::kLookUp;
      }
      return kGoOn;
    case Step::kLookUp:
      p.itemId = service.GetItemId(p.page);
      if (deferred()) return StepEnd::kDeferred;
      if (p.itemId.empty()) {
        // Without an id nothing can be deleted or cleared; saying "not watching" would be untrue.
        if (IsToggle(p) || IsClear(p)) return kEnded;
        p.next = Step::kInsert;
      } else {
        p.next = IsToggle(p) ? Step::kDelete : Step::kReadMetadata;
      }
      return kGoOn;
    case Step::kInsert:
      p.itemId = service.InsertItem(p.page);
      if (deferred()) return StepEnd::kDeferred;
      // Nothing was added: writing under no id or showing a state would both be untrue.
      if (p.itemId.empty()) return kEnded;
      p.next = Step::kReadStored;
      return kGoOn;
    case Step::kReadStored:
      // The service's record carries the time it stored.
      p.page = service.GetItem(p.itemId);
      if (deferred()) return StepEnd::kDeferred;
      if (IsToggle(p)) {
        ShowPageStatus(p.page, output.update, output.clock);
        return kEnded;
      }
      // Also after an insert: when the lookup failed for an item that exists, the insert
      // hands back its id, and its other state must survive the write.
      p.next = Step::kReadMetadata;
      return kGoOn;
    case Step::kReadMetadata: {
      std::optional<MediaMetadata> read = ReadWhole(p.itemId, service, output);
      if (!read) return deferred() ? StepEnd::kDeferred : kEnded;
      p.metadata = std::move(*read);
      p.next = ChangeMetadata(p);
      return kGoOn;
    }
    case Step::kWrite:
      // Shown only once the service has it: an unanswered write may never have been stored.
      if (service.UpdateItemMetadata(p.itemId, BuildMetadataText(p.metadata))) {
        ShowMediaStatus(p.page, p.metadata, output.update);
      } else if (deferred()) {
        return StepEnd::kDeferred;
      }
      return kEnded;
    case Step::kDelete:
      if (!service.DeleteItem(p.itemId)) return deferred() ? StepEnd::kDeferred : kEnded;
      p.page.addedUtc = 0;
      if (IsToggle(p)) {
        ShowPageStatus(p.page, output.update, output.clock);
      } else {
        ShowMediaStatus(p.page, p.metadata, output.update);
      }
      return kEnded;
  }
  return kEnded;
}

}  // namespace

bool IsItemCommand(unsigned commandId) {
  return commandId == ID_TRAY_ITEM_COMMAND || commandId == ID_TRAY_REMOVE || commandId == ID_TRAY_CLEAR_PROGRESS ||
         FindMediaCommand(commandId) != nullptr;
}

ItemCommandRun RunItemCommand(unsigned commandId, ItemService& service, const ItemCommandOutput& output,
                              ItemCommandProgress& progress) {
  if (!IsItemCommand(commandId)) return ItemCommandRun::kNotAnItemCommand;
  progress = ItemCommandProgress{};
  progress.commandId = commandId;
  return ContinueItemCommand(progress, service, output);
}

ItemCommandRun ContinueItemCommand(ItemCommandProgress& progress, ItemService& service,
                                   const ItemCommandOutput& output) {
  // A request that was sent and got no answer ends the command, as always; one that the
  // message's budget deferred or cut, or one there is too little budget left for, waits for
  // a later message with a budget of its own.
  // A step deferred a second time running ends the command as no answer would, so a
  // service that never answers in time cannot keep it going for ever.
  StepEnd end = StepEnd::kGoOn;
  do {
    if (service.BudgetSpent()) return ItemCommandRun::kDeferred;
    end = TakeStep(progress, service, output);
    if (end == StepEnd::kGoOn) progress.repeating = false;
  } while (end == StepEnd::kGoOn);
  if (end != StepEnd::kDeferred || progress.repeating) return ItemCommandRun::kEnded;
  progress.repeating = true;
  return ItemCommandRun::kDeferred;
}
