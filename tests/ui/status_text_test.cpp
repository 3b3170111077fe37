#include "ui/status_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

#include "core/calendar_time.h"
#include "core/site_types.h"

void PrintTo(const TrayStatus& status, std::ostream* out) {
  *out << std::hex << "{0x" << status.colour << std::dec << ", \"" << status.tip << "\", " << status.number << "}";
}

namespace {

constexpr std::int64_t kDay = 86400;
// 2024-04-20 00:00:00 UTC.
constexpr std::int64_t kNow = 1713571200;
// 2024-03-06 20:00:00 UTC: already 7 March east of Greenwich.
constexpr std::int64_t kMarch6Evening = 1709755200;

bool UtcPlus(std::int64_t t, std::tm& local, int hours) { return UtcCalendarTime(t + hours * 3600, local); }

// A computer ten hours east of UTC whose clock says kNow.
StatusClock EastClock() {
  return {[] { return kNow; }, [](std::int64_t t, std::tm& local) { return UtcPlus(t, local, 10); }};
}
StatusClock WestClock() {
  return {[] { return kNow; }, [](std::int64_t t, std::tm& local) { return UtcPlus(t, local, -5); }};
}

MediaMetadata Metadata(const char* folder, const char* progress) {
  MediaMetadata metadata;
  metadata.mediaFolder = folder;
  metadata.mediaProgress = progress;
  metadata.title = "Some Title";
  return metadata;
}

PageInfo Page(const char* siteType, std::int32_t addedUtc) {
  PageInfo page;
  page.siteType = siteType;
  page.siteName = "site";
  page.siteItemId = "item";
  page.addedUtc = addedUtc;
  return page;
}

TEST(MediaStatus, ListAndProgressChooseTipAndColourNeverANumber) {
  struct Case {
    std::int32_t addedUtc;
    const char* folder;
    const char* progress;
    TrayStatus expected;
  };
  const Case cases[] = {
      // Not on the lists: the metadata is not looked at.
      {0, "IN_COLLECTION", "COMPLETED", {kColourGreen, "Quillory - Item not in list", -1}},
      {1700000000, "IN_COLLECTION", "", {kColourBlue, "Quillory - Item in collection", -1}},
      {1700000000, "IN_COLLECTION", "COMPLETED", {kColourBlue, "Quillory - Item in collection - Completed", -1}},
      {1700000000, "WISH_LIST_HIGH_PRIORITY", "", {kColourAmber, "Quillory - Item on wish list (high)", -1}},
      {1700000000, "WISH_LIST_HIGH_PRIORITY", "STARTED",
       {kColourAmber, "Quillory - Item on wish list (high) - Started", -1}},
      {1700000000, "WISH_LIST_LOW_PRIORITY", "", {kColourAmber, "Quillory - Item on wish list (low)", -1}},
      {1700000000, "WISH_LIST_LOW_PRIORITY", "UNAVAILABLE",
       {kColourAmber, "Quillory - Item on wish list (low) - Unavailable", -1}},
      // On a progress state only: amber, unlike the green of an item not on the lists.
      {1700000000, "", "STARTED", {kColourAmber, "Quillory - Item not in list - Started", -1}},
      {1700000000, "", "", {kColourAmber, "Quillory - Item not in list", -1}},
      // Whole, case-sensitive comparisons; unknown values count as empty.
      {1700000000, "in_collection", "completed", {kColourAmber, "Quillory - Item not in list", -1}},
      {1700000000, "IN_COLLECTION", "PAUSED", {kColourBlue, "Quillory - Item in collection", -1}},
      {1700000000, "IN_COLLECTION ", "STARTED ", {kColourAmber, "Quillory - Item not in list", -1}},
      // Any time other than 0 means listed, a negative one included.
      {-5, "IN_COLLECTION", "", {kColourBlue, "Quillory - Item in collection", -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.progress + " added " + std::to_string(c.addedUtc));
    EXPECT_EQ(MediaStatus(Page("media", c.addedUtc), Metadata(c.folder, c.progress)), c.expected);
  }
}

TEST(PageStatus, SiteTypeAndTimeChooseTipColourAndNumber) {
  const std::int32_t march6 = static_cast<std::int32_t>(kMarch6Evening);
  const std::int32_t daysAgo45 = static_cast<std::int32_t>(kNow - 45 * kDay);  // 2024-03-06 00:00 UTC
  struct Case {
    const char* siteType;
    std::int32_t addedUtc;
    std::optional<TrayStatus> expected;
  };
  const Case cases[] = {
      {"investment", 0, TrayStatus{kColourGreen, "Quillory - Not watching item.", -1}},
      {"store", 0, TrayStatus{kColourGreen, "Quillory - Not watching item.", -1}},
      {"investment", march6, TrayStatus{kColourBlue, "Quillory - Started watching item on 03/07/2024.", -1}},
      {"store", march6, TrayStatus{kColourBlue, "Quillory - Started watching item on 03/07/2024.", -1}},
      {"store", -5, TrayStatus{kColourBlue, "Quillory - Started watching item on N/A.", -1}},
      {"media", 0, TrayStatus{kColourGreen, "Quillory - Item is not in list.", -1}},
      {"media", march6, std::nullopt},
      {"profile", 0, TrayStatus{kColourGreen, "Quillory - Profile has never been messaged.", -1}},
      {"profile", daysAgo45, TrayStatus{kColourRed, "Quillory - Profile was messaged on 03/06/2024.", 1}},
      // The sign only chooses the colour: same date and months from the magnitude.
      {"profile", -daysAgo45, TrayStatus{kColourAmber, "Quillory - Profile was messaged on 03/06/2024.", 1}},
      // The most negative value has no 32-bit magnitude; its time is 2038-01-19 03:14:08 UTC.
      {"profile", INT32_MIN, TrayStatus{kColourAmber, "Quillory - Profile was messaged on 01/19/2038.", -164}},
      {"not_supported", march6, std::nullopt},
      {"", 0, std::nullopt},
      {"Profile", march6, std::nullopt},
      {"forum", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.siteType) + " added " + std::to_string(c.addedUtc));
    EXPECT_EQ(PageStatus(Page(c.siteType, c.addedUtc), EastClock()), c.expected);
  }
}

// Each row of the site-type table gets its own tips and colours, so a new row needs no
// edit here; the literal texts of today's rows are held by the test above.
TEST(PageStatus, EveryTypeOfTheSiteTypeTableGetsItsRowsTipsAndColours) {
  const std::int32_t march6 = static_cast<std::int32_t>(kMarch6Evening);
  for (const SiteTypeEntry& row : kSiteTypes) {
    SCOPED_TRACE(row.type);
    EXPECT_EQ(PageStatus(Page(row.type, 0), EastClock()), (TrayStatus{row.colourNotListed, row.tipNotListed, -1}));
    const std::optional<TrayStatus> listed = PageStatus(Page(row.type, march6), EastClock());
    const std::optional<TrayStatus> negative = PageStatus(Page(row.type, -march6), EastClock());
    if (row.tipListedOn == nullptr) {
      EXPECT_EQ(listed, std::nullopt);
      EXPECT_EQ(negative, std::nullopt);
      continue;
    }
    const std::string onMarch7 = std::string(row.tipListedOn) + "03/07/2024.";
    const int months = row.signedTimeWithMonths ? MonthsSince(march6, EastClock()) : -1;
    EXPECT_EQ(listed, (TrayStatus{row.colourListed, onMarch7, months}));
    if (row.signedTimeWithMonths) {
      EXPECT_EQ(negative, (TrayStatus{row.colourListedNegative, onMarch7, months}));
    } else {
      EXPECT_EQ(negative, (TrayStatus{row.colourListed, std::string(row.tipListedOn) + "N/A.", -1}));
    }
  }
}

TEST(DateText, LocalCalendarDateOrNotAvailable) {
  EXPECT_EQ(DateText(kMarch6Evening, EastClock()), "03/07/2024");
  EXPECT_EQ(DateText(kMarch6Evening, WestClock()), "03/06/2024");
  EXPECT_EQ(DateText(1709164800, WestClock()), "02/28/2024");  // 2024-02-29 00:00 UTC
  EXPECT_EQ(DateText(1709164800, EastClock()), "02/29/2024");
  EXPECT_EQ(DateText(0, EastClock()), "01/01/1970");
  EXPECT_EQ(DateText(-1, EastClock()), "N/A");
  EXPECT_EQ(DateText(INT32_MIN, EastClock()), "N/A");
}

TEST(DateText, SystemClockGivesTenCharacterDatesPast2038Too) {
  struct Case {
    std::int64_t t;  // noon UTC: the same month in every time zone
    const char* month;
    const char* year;
  };
  const Case cases[] = {{kNow + 12 * 3600, "04", "2024"}, {2163067200, "07", "2038"}, {4103784000, "01", "2100"}};
  for (const Case& c : cases) {
    const std::string text = DateText(c.t);
    ASSERT_EQ(text.size(), 10u) << text;
    EXPECT_EQ(text.substr(0, 3), std::string(c.month) + "/") << text;
    EXPECT_EQ(text[5], '/') << text;
    EXPECT_EQ(text.substr(6), c.year) << text;
  }
}

TEST(MonthsSince, WholeMonthsOfThirtyPointFourDaysRoundedInSinglePrecision) {
  struct Case {
    std::int64_t secondsAgo;
    int expected;
  };
  const Case cases[] = {
      {0, 0},
      {15 * kDay, 0},
      {16 * kDay, 1},
      {45 * kDay, 1},
      {46 * kDay, 2},
      {42048000, 16},  // 16 months of 365/12 days
      // Three and a half months: just below in double precision, 4 in single.
      {9198000, 4},
      // In the future: truncation toward zero keeps up to a month and a half at 0.
      {-45 * kDay, 0},
      {-46 * kDay, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondsAgo);
    EXPECT_EQ(MonthsSince(kNow - c.secondsAgo, EastClock()), c.expected);
  }
  // A negative time counts as no time at all.
  EXPECT_EQ(MonthsSince(-45 * kDay, EastClock()), 0);
  EXPECT_EQ(MonthsSince(UnixSecondsNow() - 10 * kDay), 0);
}

struct RecordedUpdate {
  StatusColour colour;
  std::string tip;
  int number;
};

TEST(ShowStatus, HandsTheStatusToTheTrayOnceOrNotAtAll) {
  std::vector<RecordedUpdate> updates;
  const TrayUpdate record = [&](StatusColour colour, const std::string& tip, int number) {
    updates.push_back({colour, tip, number});
  };

  ShowMediaStatus(Page("media", 1700000000), Metadata("WISH_LIST_LOW_PRIORITY", "STARTED"), record);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].colour, kColourAmber);
  EXPECT_EQ(updates[0].tip, "Quillory - Item on wish list (low) - Started");
  EXPECT_EQ(updates[0].number, -1);

  ShowPageStatus(Page("profile", static_cast<std::int32_t>(kNow - 46 * kDay)), record, EastClock());
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[1].colour, kColourRed);
  EXPECT_EQ(updates[1].tip, "Quillory - Profile was messaged on 03/05/2024.");
  EXPECT_EQ(updates[1].number, 2);

  ShowPageStatus(Page("media", 1700000000), record, EastClock());
  ShowPageStatus(Page("not_supported", 0), record, EastClock());
  EXPECT_EQ(updates.size(), 2u);
}

}  // namespace
