#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/session_state.h"
#include "core/site_types.h"
#include "app/watch_cycle.h"

namespace {

struct TrayCall {
  StatusColour colour;
  std::string tip;
  int number;
  bool operator==(const TrayCall& o) const { return colour == o.colour && tip == o.tip && number == o.number; }
};

// Scripted browser, service and tray; counts every call.
class FakePorts : public WatchPorts {
 public:
  std::u16string title;
  std::string address;
  PageInfo page;
  ReadOutcome metadataOutcome = ReadOutcome::kWhole;
  MediaMetadata storedMetadata;

  int titleReads = 0, addressReads = 0, parses = 0, itemIdRequests = 0, metadataRequests = 0;
  std::vector<TrayCall> tray;
  std::vector<PageInfo> pageStatus;
  std::vector<MediaMetadata> mediaStatus;
  std::string parsedUrl;

  std::u16string ForegroundTitle() override {
    ++titleReads;
    return title;
  }
  std::string BrowserAddress(const std::u16string&) override {
    ++addressReads;
    return address;
  }
  PageInfo ParseSiteInformation(const std::string&, const std::string& url) override {
    ++parses;
    parsedUrl = url;
    return page;
  }
  std::string GetItemId(const std::string&, const std::string&, const std::string&) override {
    ++itemIdRequests;
    return "item-1";
  }
  MediaMetadataRead GetMediaMetadata(const std::string&) override {
    ++metadataRequests;
    MediaMetadataRead read;
    read.outcome = metadataOutcome;
    if (metadataOutcome != ReadOutcome::kLost) read.metadata = storedMetadata;
    return read;
  }
  void UpdateTray(StatusColour colour, const std::string& tip, int number) override {
    tray.push_back({colour, tip, number});
  }
  void ShowPageStatus(const PageInfo& p) override { pageStatus.push_back(p); }
  void ShowMediaStatus(const PageInfo&, const MediaMetadata& m) override { mediaStatus.push_back(m); }

  int Requests() const { return parses + itemIdRequests + metadataRequests; }
};

PageInfo Page(const char* type, const char* itemId, int addedUtc = 0) {
  PageInfo page;
  page.siteType = type;
  page.siteName = "site";
  page.siteItemId = itemId;
  page.addedUtc = addedUtc;
  return page;
}

class WatchCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.internetState = kInternetReachable;
    session_.emailValid = true;
    session_.accountValid = true;
    session_.accountId.Set("acc");
  }
  void Cycle(SiteTypeRows rows = kSiteTypeRows) { RunWatchCycle(session_, ports_, rows); }

  SessionState session_;
  FakePorts ports_;
};

TEST_F(WatchCycleTest, ErrorsShowInOrderAndStopTheCycle) {
  struct Case {
    int internet;
    bool emailValid, accountValid;
    const char* status;
    const char* tip;
  } cases[] = {
      {kInternetUnreachable, false, false, "Error: no internet access", "Quillory - No internet access."},
      {kInternetReachable, false, false, "Error: email address not valid", "Quillory - Email address not valid."},
      {kInternetUnknown, true, false, "Error: registration email / id not valid",
       "Quillory - Registration email / id not valid."},
  };
  for (const Case& c : cases) {
    SessionState session;
    session.internetState = c.internet;
    session.emailValid = c.emailValid;
    session.accountValid = c.accountValid;
    FakePorts ports;
    ports.title = u"Some page - Browser";
    RunWatchCycle(session, ports);
    EXPECT_EQ(session.statusText.Get(), c.status);
    EXPECT_TRUE(session.errorShown);
    EXPECT_EQ(ports.tray, (std::vector<TrayCall>{{kColourRed, c.tip, -1}})) << c.status;
    EXPECT_EQ(ports.titleReads, 0) << "the page step must not run";
  }
}

TEST_F(WatchCycleTest, WhiteTipReturnsOnceAfterAnError) {
  session_.internetState = kInternetUnreachable;
  Cycle();
  Cycle();
  EXPECT_EQ(ports_.tray.size(), 2u) << "the error tip is set again every cycle";
  session_.internetState = kInternetReachable;
  ports_.tray.clear();
  Cycle();
  Cycle();
  EXPECT_EQ(session_.statusText.Get(), "Status: okay");
  EXPECT_FALSE(session_.errorShown);
  EXPECT_EQ(ports_.tray, (std::vector<TrayCall>{{kColourWhite, "Quillory", -1}}));
}

TEST_F(WatchCycleTest, UnchangedTitleCostsOneTitleReadAndNothingElse) {
  ports_.title = u"Item - Browser";
  ports_.address = "https://media.example.test/item/1";
  ports_.page = Page("store", "1");
  Cycle();
  const int requests = ports_.Requests();
  const std::size_t trayCalls = ports_.tray.size() + ports_.pageStatus.size();
  for (int i = 0; i < 5; ++i) Cycle();
  EXPECT_EQ(ports_.titleReads, 6);
  EXPECT_EQ(ports_.addressReads, 1);
  EXPECT_EQ(ports_.Requests(), requests);
  EXPECT_EQ(ports_.tray.size() + ports_.pageStatus.size(), trayCalls);
}

// The title reader gives up with empty text when the worker is stopping: the cycle ends
// there, keeping the last title and address, with no walk, request or tip.
TEST_F(WatchCycleTest, EmptyTitleFromAStoppingReaderEndsTheCycleAtOnce) {
  ports_.title = u"Item - Browser";
  ports_.address = "https://shop.example.test/p/9";
  ports_.page = Page("store", "9");
  Cycle();
  const std::size_t trayCalls = ports_.tray.size() + ports_.pageStatus.size();
  ports_.title.clear();
  Cycle();
  EXPECT_EQ(ports_.addressReads, 1);
  EXPECT_EQ(ports_.parses, 1);
  EXPECT_EQ(ports_.tray.size() + ports_.pageStatus.size(), trayCalls);
  EXPECT_EQ(session_.lastWindowTitle, u"Item - Browser");
  EXPECT_EQ(session_.currentUrl.Get(), "https://shop.example.test/p/9");
}

TEST_F(WatchCycleTest, RereadPrefixTakesThePageUpEveryCycle) {
  ports_.title = u"VAZ - Item - Browser";
  ports_.address = "https://shop.example.test/p/9";
  ports_.page = Page("store", "9");
  for (int i = 0; i < 3; ++i) Cycle();
  EXPECT_EQ(ports_.addressReads, 3);
  EXPECT_EQ(ports_.parses, 3);
  EXPECT_EQ(ports_.pageStatus.size(), 3u);
}

TEST_F(WatchCycleTest, NewAddressResetsTheTipAndIsIdentified) {
  ports_.title = u"Shop - Browser";
  ports_.address = "https://shop.example.test/p/9";
  ports_.page = Page("store", "9");
  Cycle();
  EXPECT_EQ(session_.currentUrl.Get(), "https://shop.example.test/p/9");
  EXPECT_EQ(ports_.tray, (std::vector<TrayCall>{{kColourWhite, "Quillory", -1}}));
  EXPECT_EQ(ports_.parsedUrl, "https://shop.example.test/p/9");
  ASSERT_EQ(ports_.pageStatus.size(), 1u);

  // A supported page without an item: the white tip alone.
  ports_.title = u"Shop home - Browser";
  ports_.address = "https://shop.example.test/";
  ports_.page = Page("store", "");
  Cycle();
  EXPECT_EQ(ports_.tray.size(), 2u);
  EXPECT_EQ(ports_.pageStatus.size(), 1u);

  // An item of an unknown site type: no status at all.
  ports_.title = u"Other - Browser";
  ports_.address = "https://other.example.test/x/1";
  ports_.page = Page("video", "1");
  Cycle();
  EXPECT_EQ(ports_.pageStatus.size(), 1u);
  EXPECT_TRUE(ports_.mediaStatus.empty());
}

TEST_F(WatchCycleTest, OwnDialogInFrontKeepsTheLastBrowserAddress) {
  ports_.title = u"Item - Browser";
  ports_.address = "https://media.example.test/item/1";
  ports_.page = Page("media", "1");
  Cycle();
  ports_.title = u"Quillory - Corvanta";
  ports_.address = "";
  Cycle();
  EXPECT_EQ(session_.currentUrl.Get(), "https://media.example.test/item/1");
  EXPECT_EQ(ports_.parses, 1) << "an empty address ends the step";
}

// The watch cycle keeps no list of its own: every type of the site-type table that says
// so is shown, the media way or the page way as its row says, and a type without a row
// is not. Every real row shows its pages, so two rows of the test's own say they do not.
TEST_F(WatchCycleTest, ShowsThePagesOfEveryTypeTheSiteTypeTableSaysItShows) {
  std::vector<SiteTypeEntry> rows(std::begin(kSiteTypes), std::end(kSiteTypes));
  for (const char* hidden : {"hidden_page", "hidden_media"}) {
    SiteTypeEntry row = kSiteTypes[0];
    row.type = hidden;
    row.mediaItem = std::string(hidden) == "hidden_media";
    row.watchCycleShowsStatus = false;
    rows.push_back(row);
  }
  struct Type {
    std::string type;
    const SiteTypeEntry* row;
  };
  std::vector<Type> types;
  for (const SiteTypeEntry& row : rows) types.push_back({row.type, &row});
  for (const char* unknown : {"not_supported", "", "Profile", "forum"}) types.push_back({unknown, nullptr});
  int item = 0;
  for (const Type& t : types) {
    SCOPED_TRACE("type \"" + t.type + "\"");
    ports_.pageStatus.clear();
    ports_.mediaStatus.clear();
    ports_.title = u"Item " + std::u16string(1, static_cast<char16_t>(u'a' + ++item)) + u" - Browser";
    ports_.address = "https://site.example.test/item/" + std::to_string(item);
    ports_.page = Page(t.type.c_str(), "7", 0);
    Cycle(SiteTypeRows{rows.data(), rows.size()});
    const bool shown = t.row != nullptr && t.row->watchCycleShowsStatus;
    EXPECT_EQ(ports_.pageStatus.size(), shown && !t.row->mediaItem ? 1u : 0u);
    EXPECT_EQ(ports_.mediaStatus.size(), shown && t.row->mediaItem ? 1u : 0u);
  }
}

TEST_F(WatchCycleTest, MediaItemNotOnTheListsMakesNoItemRequest) {
  ports_.title = u"Film - Browser";
  ports_.address = "https://media.example.test/item/7";
  ports_.page = Page("media", "7", 0);
  Cycle();
  EXPECT_EQ(ports_.itemIdRequests + ports_.metadataRequests, 0);
  ASSERT_EQ(ports_.mediaStatus.size(), 1u);
  EXPECT_EQ(ports_.mediaStatus[0], MediaMetadata{});
}

TEST_F(WatchCycleTest, MediaItemOnTheListsShowsWhatWasReadAndNothingForALostAnswer) {
  MediaMetadata partial;  // read up to a field of the wrong type
  partial.mediaType = "Film";
  partial.mediaFolder = "IN_COLLECTION";
  struct Case {
    const char* name;
    ReadOutcome outcome;
    bool shown;
  } cases[] = {
      {"whole", ReadOutcome::kWhole, true},
      {"partial: the status of what was read", ReadOutcome::kPartial, true},
      {"lost: the tip stays", ReadOutcome::kLost, false},
  };
  int item = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ports_.mediaStatus.clear();
    ports_.title = u"Film " + std::u16string(1, static_cast<char16_t>(u'0' + ++item)) + u" - Browser";
    ports_.address = "https://media.example.test/item/" + std::to_string(item);
    ports_.page = Page("media", "7", 1700000000);
    ports_.storedMetadata = partial;
    ports_.metadataOutcome = c.outcome;
    Cycle();
    if (c.shown) {
      ASSERT_EQ(ports_.mediaStatus.size(), 1u);
      EXPECT_EQ(ports_.mediaStatus[0], partial);
    } else {
      EXPECT_TRUE(ports_.mediaStatus.empty());
    }
  }
}

}  // namespace
