#pragma once
// The tray menu's item commands: put a media item on a list or record its progress, take
// either off again, and the single command of store, investment and profile pages. Each
// command identifies the current page afresh, changes the item at the service and shows
// the new state on the tray icon at once. Portable: the service comes in through
// ItemService, the tray icon through TrayUpdate.
#include <functional>
#include <string>

#include "core/media_lists.h"
#include "core/page_info.h"
#include "service/database.h"
#include "service/media_metadata.h"
#include "ui/status_text.h"

class CBrowser;
struct SessionState;

// What the menu and the commands ask of the web service. Every call is one blocking
// request, made with the account id as it stands at the time of the call.
class ItemService {
 public:
  virtual ~ItemService() = default;
  // The page behind the address the watch cycle last took up.
  virtual PageInfo IdentifyCurrentPage() = 0;
  // The id of the page's item in the account; empty when there is none or no answer.
  virtual std::string GetItemId(const PageInfo& page) = 0;
  virtual PageInfo GetItem(const std::string& itemId) = 0;
  virtual std::string InsertItem(const PageInfo& page) = 0;
  virtual void DeleteItem(const std::string& itemId) = 0;
  virtual MediaMetadataRead GetMediaMetadata(const std::string& itemId) = 0;
  virtual void UpdateItemMetadata(const std::string& itemId, const std::string& metadataText) = 0;
};

// The program's service: the site identification and item calls, with the session's
// account id, supported sites and current address read at each call.
class SessionItemService : public ItemService {
 public:
  SessionItemService(const CBrowser& browser, const CDatabase& database, const SessionState& session)
      : browser_(browser), database_(database), session_(session) {}

  PageInfo IdentifyCurrentPage() override;
  std::string GetItemId(const PageInfo& page) override;
  PageInfo GetItem(const std::string& itemId) override;
  std::string InsertItem(const PageInfo& page) override;
  void DeleteItem(const std::string& itemId) override;
  MediaMetadataRead GetMediaMetadata(const std::string& itemId) override;
  void UpdateItemMetadata(const std::string& itemId, const std::string& metadataText) override;

 private:
  const CBrowser& browser_;
  const CDatabase& database_;
  const SessionState& session_;
};

// Where the commands show their outcome: the tray icon's Update, the clock behind the
// dates and month counts of the page status, and the local log's warnings.
struct ItemCommandOutput {
  TrayUpdate update;
  StatusClock clock = SystemStatusClock();
  std::function<void(const std::string& line)> logWarning = [](const std::string&) {};
};

// What the icon says when a command stopped because the item could not be read whole.
inline constexpr char kItemUnreadableTip[] = "Quillory - Item could not be read. Nothing was changed.";

// True for 183, "Remove", "Clear" and every command of the media list table.
bool IsItemCommand(unsigned commandId);

// Runs the command with that menu id; false, with nothing sent, for any other id.
bool RunItemCommand(unsigned commandId, ItemService& service, const ItemCommandOutput& output);

// The media commands, on `page` (already identified; changed in place). They act as on a
// media item whatever the page's type. When the item's metadata cannot be read whole,
// nothing is written or deleted: the icon turns red with kItemUnreadableTip and the log
// says why, since the defaults of a failed read must never replace what the service
// holds. After an insert the new id's metadata is read first, so that an existing item
// whose lookup failed keeps its other state.
void SetMediaFolder(PageInfo& page, const std::string& folder, ItemService& service, const ItemCommandOutput& output);
void SetMediaProgress(PageInfo& page, const std::string& progress, ItemService& service,
                      const ItemCommandOutput& output);
// "Remove" and "Clear": nothing when the service knows no item for the page; the item is
// deleted when the state cleared was the last one it had.
void RemoveFromList(PageInfo& page, ItemService& service, const ItemCommandOutput& output);
void ClearProgress(PageInfo& page, ItemService& service, const ItemCommandOutput& output);

// Command 183: starts or stops watching a store item or an investment, marks a profile
// as messaged or not. Identifies the page itself.
void ToggleItem(ItemService& service, const ItemCommandOutput& output);
