#pragma once
// The tray menu's item commands: put a media item on a list or record its progress, take
// either off again, and the single command of store, investment and profile pages. Each
// command identifies the current page afresh, changes the item at the service and shows
// the new state on the tray icon at once. Portable: the service comes in through
// ItemService, the tray icon through TrayUpdate.
#include <functional>
#include <string>
#include <utility>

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
  // True when the budget of the message being handled has too little left for another
  // request. The commands then stop between two requests and go on at a later message.
  virtual bool BudgetSpent() = 0;
  // How many requests the message budgets have deferred so far: a step across which it
  // grows is made again later, since its empty result says nothing of the service.
  virtual unsigned DeferredRequests() { return 0; }
  // The page behind the address the watch cycle last took up.
  virtual PageInfo IdentifyCurrentPage() = 0;
  // The id of the page's item in the account; empty when there is none or no answer.
  virtual std::string GetItemId(const PageInfo& page) = 0;
  virtual PageInfo GetItem(const std::string& itemId) = 0;
  // The new item's id (or the existing one's); empty when nothing was added.
  virtual std::string InsertItem(const PageInfo& page) = 0;
  // The writes: true when the service answered.
  [[nodiscard]] virtual bool DeleteItem(const std::string& itemId) = 0;
  virtual MediaMetadataRead GetMediaMetadata(const std::string& itemId) = 0;
  [[nodiscard]] virtual bool UpdateItemMetadata(const std::string& itemId, const std::string& metadataText) = 0;
};

// The program's service: the site identification and item calls, with the session's
// account id, supported sites and current address read at each call.
class SessionItemService : public ItemService {
 public:
  // `budgetSpent` tells whether the calling thread's request budget has too little left
  // for another request; none for a thread without one.
  SessionItemService(const CBrowser& browser, const CDatabase& database, const SessionState& session,
                     std::function<bool()> budgetSpent = nullptr, std::function<unsigned()> deferredRequests = nullptr)
      : browser_(browser),
        database_(database),
        session_(session),
        budgetSpent_(std::move(budgetSpent)),
        deferredRequests_(std::move(deferredRequests)) {}

  bool BudgetSpent() override { return budgetSpent_ && budgetSpent_(); }
  unsigned DeferredRequests() override { return deferredRequests_ ? deferredRequests_() : 0; }
  PageInfo IdentifyCurrentPage() override;
  std::string GetItemId(const PageInfo& page) override;
  PageInfo GetItem(const std::string& itemId) override;
  std::string InsertItem(const PageInfo& page) override;
  bool DeleteItem(const std::string& itemId) override;
  MediaMetadataRead GetMediaMetadata(const std::string& itemId) override;
  bool UpdateItemMetadata(const std::string& itemId, const std::string& metadataText) override;

 private:
  const CBrowser& browser_;
  const CDatabase& database_;
  const SessionState& session_;
  std::function<bool()> budgetSpent_;
  std::function<unsigned()> deferredRequests_;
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

// An item command under way: its intent, fixed when the page was identified (the target
// state, never "toggle", so nothing is done twice), and the next request to make. A
// command stops between two requests when the message's budget is spent, and a later
// message takes it up with this.
struct ItemCommandProgress {
  enum class Step { kIdentify, kLookUp, kInsert, kReadStored, kReadMetadata, kWrite, kDelete };
  unsigned commandId = 0;
  Step next = Step::kIdentify;
  bool watch = false;  // command 183: start watching (insert) rather than stop (delete)
  PageInfo page;
  std::string itemId;
  MediaMetadata metadata;  // read whole and changed, ready to be written
  bool repeating = false;  // the next step's request was deferred once already
};

enum class ItemCommandRun {
  kNotAnItemCommand,  // nothing sent
  kEnded,             // done, or stopped for good (no answer, nothing to change)
  kDeferred,          // too little budget left for the next request: continue with `progress`
};

// Runs the command with that menu id. Each command identifies the page afresh, changes the
// item at the service and shows the new state on the icon only once the service answered
// the write. Media commands act as on a media item whatever the page's type. When the
// item's metadata cannot be read whole, nothing is written or deleted: the icon turns red
// with kItemUnreadableTip and the log says why, since the defaults of a failed read must
// never replace what the service holds. After an insert the new id's metadata is read
// first, so that an existing item whose lookup failed keeps its other state. "Remove" and
// "Clear" do nothing when the service knows no item for the page, and delete the item
// when the state cleared was the last one it had. Command 183 starts or stops watching a
// store item or an investment, or marks a profile as messaged or not.
ItemCommandRun RunItemCommand(unsigned commandId, ItemService& service, const ItemCommandOutput& output,
                              ItemCommandProgress& progress);
// Goes on with a command that was deferred, from where it stopped.
ItemCommandRun ContinueItemCommand(ItemCommandProgress& progress, ItemService& service,
                                   const ItemCommandOutput& output);
