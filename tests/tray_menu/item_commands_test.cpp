// The item commands against an in-memory service: what they insert, write and delete,
// what they never do after a failed read, and what the tray icon then shows.
#include "ui/item_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "resources/menu_ids.h"
#include "tests/tray_menu/fake_item_service.h"

void PrintTo(const TrayStatus& status, std::ostream* out) {
  *out << std::hex << "{0x" << status.colour << std::dec << ", \"" << status.tip << "\", " << status.number << "}";
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const PageInfo kMediaPage{"media", "ExampleMedia", "m-1001", 0};
constexpr std::int32_t kListedAt = 1690000000;

MediaMetadata Metadata(const char* folder, const char* progress, bool downloading = false) {
  MediaMetadata metadata;
  metadata.mediaType = "Book";
  metadata.mediaFolder = folder;
  metadata.mediaProgress = progress;
  metadata.mediaDownloading = downloading;
  metadata.title = "Dune \"Messiah\" \\ 2";
  metadata.year = "1969";
  return metadata;
}

class ItemCommandsTest : public ::testing::Test {
 protected:
  // The current page is the media page; its item, when given, was listed at kListedAt.
  void ShowMediaPage(const std::optional<MediaMetadata>& stored) {
    PageInfo page = kMediaPage;
    if (stored) {
      page.addedUtc = kListedAt;
      itemId_ = service_.Add(page, *stored);
    }
    service_.currentPage = page;
  }
  bool Run(unsigned id) {
    ItemCommandProgress progress;
    return RunItemCommand(id, service_, tray_.Output(), progress) == ItemCommandRun::kEnded;
  }

  FakeItemService service_;
  TrayRecorder tray_;
  std::string itemId_;
};

TEST_F(ItemCommandsTest, ListAndProgressCommandsInsertAMissingItemThenWriteItsMetadata) {
  struct Case {
    unsigned id;
    MediaMetadata written;
    TrayStatus shown;
  };
  MediaMetadata inCollection;
  inCollection.mediaFolder = "IN_COLLECTION";
  MediaMetadata started;
  started.mediaProgress = "STARTED";
  const Case cases[] = {
      {ID_TRAY_IN_COLLECTION, inCollection, {kColourBlue, "Quillory - Item in collection", -1}},
      {ID_TRAY_STARTED, started, {kColourAmber, "Quillory - Item not in list - Started", -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    FakeItemService service;
    service.currentPage = kMediaPage;
    TrayRecorder tray;
    ItemCommandProgress progress;
    ASSERT_EQ(RunItemCommand(c.id, service, tray.Output(), progress), ItemCommandRun::kEnded);
    // The new item's record comes from the service, with the time it stored.
    EXPECT_THAT(service.calls, ElementsAre("identify", "get_item_id", "insert_item", "get_item item-1",
                                           "get_media_metadata item-1", "update_item_metadata item-1"));
    EXPECT_THAT(service.writtenTexts, ElementsAre(BuildMetadataText(c.written)));
    EXPECT_EQ(service.items.at("item-1").page.addedUtc, kInsertedAt);
    EXPECT_THAT(tray.shown, ElementsAre(c.shown));
  }
}

TEST_F(ItemCommandsTest, ListAndProgressCommandsChangeOneStateOfAnExistingItem) {
  struct Case {
    const char* name;
    unsigned id;
    MediaMetadata stored;
    MediaMetadata expected;
    TrayStatus shown;
  };
  const Case cases[] = {
      {"collection clears downloading", ID_TRAY_IN_COLLECTION, Metadata("WISH_LIST_HIGH_PRIORITY", "STARTED", true),
       Metadata("IN_COLLECTION", "STARTED", false), {kColourBlue, "Quillory - Item in collection - Started", -1}},
      {"wish list high keeps downloading", ID_TRAY_WISH_LIST_HIGH, Metadata("IN_COLLECTION", "", true),
       Metadata("WISH_LIST_HIGH_PRIORITY", "", true), {kColourAmber, "Quillory - Item on wish list (high)", -1}},
      {"wish list low keeps downloading", ID_TRAY_WISH_LIST_LOW, Metadata("", "UNAVAILABLE", true),
       Metadata("WISH_LIST_LOW_PRIORITY", "UNAVAILABLE", true),
       {kColourAmber, "Quillory - Item on wish list (low) - Unavailable", -1}},
      {"progress keeps list and downloading", ID_TRAY_COMPLETED, Metadata("IN_COLLECTION", "STARTED", true),
       Metadata("IN_COLLECTION", "COMPLETED", true), {kColourBlue, "Quillory - Item in collection - Completed", -1}},
      {"unavailable", ID_TRAY_UNAVAILABLE, Metadata("", "STARTED"), Metadata("", "UNAVAILABLE"),
       {kColourAmber, "Quillory - Item not in list - Unavailable", -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service_ = FakeItemService();
    tray_ = TrayRecorder();
    ShowMediaPage(c.stored);
    ASSERT_TRUE(Run(c.id));
    EXPECT_THAT(service_.calls, ElementsAre("identify", "get_item_id", "get_media_metadata " + itemId_,
                                            "update_item_metadata " + itemId_));
    EXPECT_EQ(service_.StoredFor(kMediaPage), c.expected);  // descriptive fields written back unchanged
    EXPECT_THAT(tray_.shown, ElementsAre(c.shown));
  }
}

TEST_F(ItemCommandsTest, RemoveAndClearDeleteOnlyWhenNothingIsLeft) {
  struct Case {
    const char* name;
    unsigned id;
    MediaMetadata stored;
    std::optional<MediaMetadata> left;  // empty: the item is deleted
    TrayStatus shown;
  };
  const Case cases[] = {
      {"remove keeps an item with progress", ID_TRAY_REMOVE, Metadata("WISH_LIST_HIGH_PRIORITY", "STARTED", true),
       Metadata("", "STARTED", true), {kColourAmber, "Quillory - Item not in list - Started", -1}},
      {"remove deletes an item without progress", ID_TRAY_REMOVE, Metadata("IN_COLLECTION", ""), std::nullopt,
       {kColourGreen, "Quillory - Item not in list", -1}},
      {"clear keeps an item on a list", ID_TRAY_CLEAR_PROGRESS, Metadata("IN_COLLECTION", "COMPLETED"),
       Metadata("IN_COLLECTION", ""), {kColourBlue, "Quillory - Item in collection", -1}},
      {"clear deletes an item without list", ID_TRAY_CLEAR_PROGRESS, Metadata("", "UNAVAILABLE"), std::nullopt,
       {kColourGreen, "Quillory - Item not in list", -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service_ = FakeItemService();
    tray_ = TrayRecorder();
    ShowMediaPage(c.stored);
    ASSERT_TRUE(Run(c.id));
    EXPECT_EQ(service_.StoredFor(kMediaPage), c.left);
    EXPECT_EQ(service_.calls.back(), (c.left ? "update_item_metadata " : "delete_item ") + itemId_);
    EXPECT_THAT(tray_.shown, ElementsAre(c.shown));
  }
}

TEST_F(ItemCommandsTest, RemoveAndClearSendNothingWhenTheServiceKnowsNoItem) {
  for (unsigned id : {ID_TRAY_REMOVE, ID_TRAY_CLEAR_PROGRESS}) {
    SCOPED_TRACE(id);
    service_ = FakeItemService();
    ShowMediaPage(std::nullopt);
    ASSERT_TRUE(Run(id));
    EXPECT_THAT(service_.calls, ElementsAre("identify", "get_item_id"));
    EXPECT_THAT(tray_.shown, IsEmpty());
  }
}

TEST_F(ItemCommandsTest, ARecordNotReadWholeNeverLeadsToAWriteOrDeleteAndTheIconSaysSo) {
  for (const ReadOutcome outcome : {ReadOutcome::kLost, ReadOutcome::kPartial}) {
    std::vector<unsigned> commands = {ID_TRAY_REMOVE, ID_TRAY_CLEAR_PROGRESS};
    for (const MediaListEntry& entry : kMediaLists) commands.push_back(entry.command);
    for (unsigned id : commands) {
      SCOPED_TRACE(::testing::Message() << "command " << id << ", outcome " << static_cast<int>(outcome));
      service_ = FakeItemService();
      tray_ = TrayRecorder();
      ShowMediaPage(Metadata("IN_COLLECTION", "", true));
      service_.metadataOutcome = outcome;
      ASSERT_TRUE(Run(id));
      EXPECT_THAT(service_.calls, ElementsAre("identify", "get_item_id", "get_media_metadata " + itemId_));
      EXPECT_EQ(service_.StoredFor(kMediaPage), Metadata("IN_COLLECTION", "", true));
      EXPECT_THAT(tray_.shown, ElementsAre(TrayStatus{kColourRed, kItemUnreadableTip, -1}));
      ASSERT_EQ(tray_.warnings.size(), 1u);
      EXPECT_NE(tray_.warnings[0].find(itemId_), std::string::npos) << tray_.warnings[0];
    }
  }
}

TEST_F(ItemCommandsTest, AFailedLookupOfAnExistingItemKeepsItsOtherStateAfterTheInsert) {
  // The lookup's answer was lost; the insert hands back the existing item's id.
  ShowMediaPage(Metadata("WISH_LIST_LOW_PRIORITY", "STARTED"));
  service_.lookupFails = true;
  ASSERT_TRUE(Run(ID_TRAY_IN_COLLECTION));
  EXPECT_THAT(service_.calls, ElementsAre("identify", "get_item_id", "insert_item", "get_item " + itemId_,
                                          "get_media_metadata " + itemId_, "update_item_metadata " + itemId_));
  EXPECT_EQ(service_.StoredFor(kMediaPage), Metadata("IN_COLLECTION", "STARTED"));

  // When even that read fails, nothing is written.
  service_.calls.clear();
  tray_ = TrayRecorder();
  service_.metadataOutcome = ReadOutcome::kLost;
  ASSERT_TRUE(Run(ID_TRAY_COMPLETED));
  EXPECT_EQ(service_.calls.back(), "get_media_metadata " + itemId_);
  EXPECT_EQ(service_.StoredFor(kMediaPage), Metadata("IN_COLLECTION", "STARTED"));
  EXPECT_THAT(tray_.shown, ElementsAre(TrayStatus{kColourRed, kItemUnreadableTip, -1}));
}

TEST_F(ItemCommandsTest, AFailedInsertWritesNothingMoreAndKeepsTheIcon) {
  service_.currentPage = kMediaPage;
  service_.insertFails = true;
  ASSERT_TRUE(Run(ID_TRAY_WISH_LIST_HIGH));
  EXPECT_THAT(service_.calls, ElementsAre("identify", "get_item_id", "insert_item"));
  EXPECT_TRUE(tray_.shown.empty());

  service_.calls.clear();
  service_.currentPage = PageInfo{"investment", "Ex", "QLR", 0};
  ASSERT_TRUE(Run(ID_TRAY_ITEM_COMMAND));
  EXPECT_THAT(service_.calls, ElementsAre("identify", "insert_item"));
  EXPECT_TRUE(tray_.shown.empty());
}

TEST_F(ItemCommandsTest, MediaCommandsActOnWhateverPageIsCurrentWhenTheyRun) {
  // The page changed after the menu was shown: the command takes the new one, even a
  // page that is not a media page.
  service_.currentPage = PageInfo{"store", "Shop", "5001", 0};
  ASSERT_TRUE(Run(ID_TRAY_IN_COLLECTION));
  ASSERT_EQ(service_.items.size(), 1u);
  EXPECT_EQ(service_.items.begin()->second.page, (PageInfo{"store", "Shop", "5001", kInsertedAt}));
}

TEST_F(ItemCommandsTest, ItemCommandOfOtherPagesTogglesTheItem) {
  struct Case {
    const char* name;
    PageInfo page;
    bool stored;
    std::vector<std::string> calls;
    std::vector<TrayStatus> shown;
  };
  const Case cases[] = {
      {"store watched: stop watching", {"store", "Shop", "5001", kListedAt}, true,
       {"identify", "get_item_id", "delete_item item-1"}, {{kColourGreen, "Quillory - Not watching item.", -1}}},
      {"investment: start watching", {"investment", "Ex", "QLR", 0}, false,
       {"identify", "insert_item", "get_item item-1"},
       {{kColourBlue, "Quillory - Started watching item on 11/14/2023.", -1}}},
      {"profile never messaged: mark as sent", {"profile", "Pro", "p-7", 0}, false,
       {"identify", "insert_item", "get_item item-1"},
       {{kColourRed, "Quillory - Profile was messaged on 11/14/2023.", 5}}},
      {"profile messaged: mark as unsent", {"profile", "Pro", "p-7", -kListedAt}, true,
       {"identify", "get_item_id", "delete_item item-1"},
       {{kColourGreen, "Quillory - Profile has never been messaged.", -1}}},
      {"unsupported page: nothing", PageInfo{}, false, {"identify"}, {}},
      // Deleting nothing and then saying "not watching" would report a failure as done.
      {"watched but no id found: nothing", {"store", "Shop", "5001", kListedAt}, false,
       {"identify", "get_item_id"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service_ = FakeItemService();
    tray_ = TrayRecorder();
    service_.currentPage = c.page;
    if (c.stored) service_.Add(c.page);
    ASSERT_TRUE(Run(ID_TRAY_ITEM_COMMAND));
    EXPECT_EQ(service_.calls, c.calls);
    EXPECT_EQ(tray_.shown, c.shown);
  }
}

TEST_F(ItemCommandsTest, OtherCommandIdsAreNotItemCommands) {
  service_.currentPage = kMediaPage;
  for (unsigned id : {0u, 181u, 182u, 184u, 193u, 194u}) {
    EXPECT_FALSE(Run(id)) << id;
  }
  EXPECT_THAT(service_.calls, IsEmpty());
}

}  // namespace

namespace {

// The commands that go on at a continuation: each one's requests in order and its tip.
struct ResumedCommand {
  const char* label;
  unsigned id;
  PageInfo page;
  std::optional<MediaMetadata> stored;
  std::vector<std::string> calls;
  TrayStatus shown;
};

std::vector<ResumedCommand> ResumedCommands() {
  const PageInfo storePage{"store", "Shop", "5001", 0};
  PageInfo watchedPage = storePage;
  watchedPage.addedUtc = kListedAt;
  return {
      {"in collection, unlisted", ID_TRAY_IN_COLLECTION, kMediaPage, std::nullopt,
       {"identify", "get_item_id", "insert_item", "get_item item-1", "get_media_metadata item-1",
        "update_item_metadata item-1"},
       {kColourBlue, "Quillory - Item in collection", -1}},
      {"remove the last state", ID_TRAY_REMOVE, kMediaPage, Metadata("IN_COLLECTION", ""),
       {"identify", "get_item_id", "get_media_metadata item-1", "delete_item item-1"},
       {kColourGreen, "Quillory - Item not in list", -1}},
      {"start watching", ID_TRAY_ITEM_COMMAND, storePage, std::nullopt,
       {"identify", "insert_item", "get_item item-1"},
       {kColourBlue, "Quillory - Started watching item on 11/14/2023.", -1}},
      {"stop watching", ID_TRAY_ITEM_COMMAND, watchedPage, MediaMetadata{},
       {"identify", "get_item_id", "delete_item item-1"},
       {kColourGreen, "Quillory - Not watching item.", -1}},
  };
}

// A message's request budget spent before each step in turn: the command waits with
// nothing shown, and its continuation, with a fresh budget, makes each remaining request
// once, so every write is made exactly once and the tip is the one of the whole command.
TEST(DeferredItemCommandsTest, TheContinuationFinishesTheCommandFromWhereTheBudgetRanOut) {
  for (const ResumedCommand& c : ResumedCommands()) {
    for (std::size_t spentAfter = 0; spentAfter < c.calls.size(); ++spentAfter) {
      SCOPED_TRACE(std::string(c.label) + ", budget spent after call " + std::to_string(spentAfter));
      FakeItemService service;
      if (c.stored) service.Add(c.page, *c.stored);
      service.currentPage = c.page;
      TrayRecorder tray;
      ItemCommandProgress progress;
      service.budgetSpentAfter = spentAfter;
      ASSERT_EQ(RunItemCommand(c.id, service, tray.Output(), progress), ItemCommandRun::kDeferred);
      EXPECT_EQ(service.calls.size(), spentAfter) << "the deferred request was not made";
      EXPECT_THAT(tray.shown, IsEmpty()) << "nothing is shown before the write is answered";
      // Once identified, the command keeps its intent, even if the page would now say
      // otherwise: a continuation that toggled afresh would undo its own first step.
      if (spentAfter > 0) service.currentPage.addedUtc = c.page.addedUtc == 0 ? kListedAt : 0;
      service.budgetSpentAfter.reset();
      ASSERT_EQ(ContinueItemCommand(progress, service, tray.Output()), ItemCommandRun::kEnded);
      EXPECT_EQ(service.calls, c.calls);
      EXPECT_THAT(tray.shown, ElementsAre(c.shown));
    }
  }
}

// A request that the budget cut short, at each step in turn: the command waits with
// nothing shown, and its continuation makes that request again and finishes, with the
// tip of the whole command and each write in effect once.
TEST(DeferredItemCommandsTest, TheContinuationMakesAgainTheRequestTheBudgetCut) {
  for (const ResumedCommand& c : ResumedCommands()) {
    for (std::size_t cut = 0; cut < c.calls.size(); ++cut) {
      SCOPED_TRACE(std::string(c.label) + ", call " + std::to_string(cut) + " cut");
      FakeItemService service;
      if (c.stored) service.Add(c.page, *c.stored);
      service.currentPage = c.page;
      TrayRecorder tray;
      ItemCommandProgress progress;
      service.deferredCall = cut;
      service.budgetSpentAfter = cut + 1;
      ASSERT_EQ(RunItemCommand(c.id, service, tray.Output(), progress), ItemCommandRun::kDeferred);
      EXPECT_THAT(tray.shown, IsEmpty()) << "nothing is shown before the write is answered";
      service.budgetSpentAfter.reset();
      ASSERT_EQ(ContinueItemCommand(progress, service, tray.Output()), ItemCommandRun::kEnded);
      std::vector<std::string> expected = c.calls;
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(cut), c.calls[cut]);
      EXPECT_EQ(service.calls, expected);
      EXPECT_THAT(tray.shown, ElementsAre(c.shown));
      EXPECT_LE(service.writtenTexts.size(), 1u);
    }
  }
}

// A service that never answers in time: a step deferred again at its continuation ends the
// command with nothing shown, rather than going on for ever.
TEST(DeferredItemCommandsTest, AStepDeferredTwiceRunningEndsTheCommand) {
  for (const ResumedCommand& c : ResumedCommands()) {
    SCOPED_TRACE(c.label);
    FakeItemService service;
    if (c.stored) service.Add(c.page, *c.stored);
    service.currentPage = c.page;
    TrayRecorder tray;
    ItemCommandProgress progress;
    service.deferredCall = 0;
    ASSERT_EQ(RunItemCommand(c.id, service, tray.Output(), progress), ItemCommandRun::kDeferred);
    service.deferredCall = 1;
    EXPECT_EQ(ContinueItemCommand(progress, service, tray.Output()), ItemCommandRun::kEnded);
    EXPECT_EQ(service.calls.size(), 2u);
    EXPECT_THAT(tray.shown, IsEmpty());
  }
}

// A write that was sent and got no answer ends the command: nothing is shown as done, and
// the command does not wait to be made again.
TEST(DeferredItemCommandsTest, AnUnansweredWriteEndsTheCommandWithNothingShown) {
  const PageInfo watchedPage{"store", "Shop", "5001", kListedAt};
  struct Case {
    const char* label;
    unsigned id;
    PageInfo page;
    MediaMetadata stored;
  } cases[] = {
      {"update", ID_TRAY_IN_COLLECTION, kMediaPage, Metadata("WISH_LIST_LOW", "")},
      {"delete", ID_TRAY_REMOVE, kMediaPage, Metadata("IN_COLLECTION", "")},
      {"stop watching", ID_TRAY_ITEM_COMMAND, watchedPage, MediaMetadata{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const bool unanswered : {false, true}) {  // answered: the control that shows
      FakeItemService service;
      service.Add(c.page, c.stored);
      service.currentPage = c.page;
      service.writesUnanswered = unanswered;
      TrayRecorder tray;
      ItemCommandProgress progress;
      EXPECT_EQ(RunItemCommand(c.id, service, tray.Output(), progress), ItemCommandRun::kEnded);
      EXPECT_EQ(tray.shown.size(), unanswered ? 0u : 1u);
    }
  }
}

}  // namespace
