#pragma once
// An in-memory web service for the menu and command tests: items by id, the current
// page, every call in order, and the statuses handed to the tray icon.
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar_time.h"
#include "ui/item_commands.h"

// The time the fake stores for an inserted item: 2023-11-14 22:13:20 UTC.
inline constexpr std::int32_t kInsertedAt = 1700000000;

class FakeItemService : public ItemService {
 public:
  struct Item {
    PageInfo page;
    MediaMetadata metadata;
  };

  PageInfo currentPage;
  std::map<std::string, Item> items;
  // Kind of failure of every metadata read: a partial read keeps its first field.
  ReadOutcome metadataOutcome = ReadOutcome::kWhole;
  bool insertFails = false;
  bool lookupFails = false;  // get_item_id answers nothing, as when the answer is lost
  bool writesUnanswered = false;  // update_item_metadata and delete_item get no answer
  std::vector<std::string> calls;  // "method" or "method id"
  // The message's budget is spent once this many calls have been made; none when empty.
  std::optional<std::size_t> budgetSpentAfter;
  // The call of this number (from 0) is deferred by the budget once: it gives nothing.
  std::optional<std::size_t> deferredCall;

  // Stores the page's item under "item-1", "item-2", ...; returns its id.
  std::string Add(const PageInfo& page, const MediaMetadata& metadata = {}) {
    const std::string id = "item-" + std::to_string(++lastId_);
    items[id] = Item{page, metadata};
    return id;
  }

  bool BudgetSpent() override { return budgetSpentAfter && calls.size() >= *budgetSpentAfter; }
  unsigned DeferredRequests() override { return deferred_; }
  PageInfo IdentifyCurrentPage() override {
    calls.push_back("identify");
    if (Deferring()) return PageInfo{};
    return currentPage;
  }
  std::string GetItemId(const PageInfo& page) override {
    calls.push_back("get_item_id");
    if (lookupFails || Deferring()) return std::string();
    for (const auto& [id, item] : items) {
      if (item.page.siteName == page.siteName && item.page.siteItemId == page.siteItemId) return id;
    }
    return std::string();
  }
  PageInfo GetItem(const std::string& itemId) override {
    calls.push_back("get_item " + itemId);
    if (Deferring()) return PageInfo{};
    const auto found = items.find(itemId);
    return found == items.end() ? PageInfo{} : found->second.page;
  }
  std::string InsertItem(const PageInfo& page) override {
    calls.push_back("insert_item");
    if (insertFails || Deferring()) return std::string();
    // Like the reference service, an item that exists already keeps its id.
    for (const auto& [id, item] : items) {
      if (item.page.siteName == page.siteName && item.page.siteItemId == page.siteItemId) return id;
    }
    PageInfo stored = page;
    stored.addedUtc = kInsertedAt;
    return Add(stored);
  }
  bool DeleteItem(const std::string& itemId) override {
    calls.push_back("delete_item " + itemId);
    if (writesUnanswered || Deferring()) return false;
    items.erase(itemId);
    return true;
  }
  MediaMetadataRead GetMediaMetadata(const std::string& itemId) override {
    calls.push_back("get_media_metadata " + itemId);
    MediaMetadataRead read;
    read.outcome = metadataOutcome;
    if (Deferring()) read.outcome = ReadOutcome::kLost;
    if (read.outcome == ReadOutcome::kLost) return read;
    const auto found = items.find(itemId);
    if (found != items.end()) read.metadata = found->second.metadata;
    if (metadataOutcome == ReadOutcome::kPartial) {
      MediaMetadata firstField;
      firstField.mediaType = read.metadata.mediaType;
      read.metadata = firstField;
    }
    return read;
  }
  bool UpdateItemMetadata(const std::string& itemId, const std::string& metadataText) override {
    calls.push_back("update_item_metadata " + itemId);
    if (writesUnanswered || Deferring()) return false;
    writtenTexts.push_back(metadataText);
    const auto found = items.find(itemId);
    if (found == items.end()) return true;
    found->second.metadata = MediaMetadata{};
    ReadMetadataText(metadataText, found->second.metadata);
    return true;
  }

  std::vector<std::string> writtenTexts;

  // The metadata stored for the page's item; empty when there is no item.
  std::optional<MediaMetadata> StoredFor(const PageInfo& page) const {
    for (const auto& entry : items) {
      const Item& item = entry.second;
      if (item.page.siteName == page.siteName && item.page.siteItemId == page.siteItemId) return item.metadata;
    }
    return std::nullopt;
  }

 private:
  // True for the call to defer, just recorded.
  bool Deferring() {
    if (!deferredCall || calls.size() != *deferredCall + 1) return false;
    deferredCall.reset();
    ++deferred_;
    return true;
  }
  int lastId_ = 0;
  unsigned deferred_ = 0;
};

// Collects what the commands hand to the tray icon and the log.
struct TrayRecorder {
  std::vector<TrayStatus> shown;
  std::vector<std::string> warnings;
  // A UTC computer whose clock stands at 2024-04-20 00:00:00 UTC.
  ItemCommandOutput Output() {
    StatusClock clock{[] { return std::int64_t{1713571200}; }, UtcCalendarTime};
    return ItemCommandOutput{[this](StatusColour colour, const std::string& tip, int number) {
                               shown.push_back(TrayStatus{colour, tip, number});
                             },
                             clock, [this](const std::string& line) { warnings.push_back(line); }};
  }
};
