#include "core/calendar_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

std::string Fields(const std::tm& t) {
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
  return text;
}

// Both sides of the 32-bit wrap: a 32-bit time_t anywhere on the way turns the later
// ones into 1901 or a failure.
TEST(CalendarTime, UtcFieldsOnBothSidesOf2038) {
  struct Case {
    std::int64_t t;
    const char* expected;
  };
  const Case cases[] = {
      {0, "1970-01-01 00:00:00"},
      {2147483647, "2038-01-19 03:14:07"},
      {2147483648, "2038-01-19 03:14:08"},
      {4103784000, "2100-01-16 12:00:00"},
      {32503636800, "2999-12-31 12:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    std::tm utc{};
    ASSERT_TRUE(UtcCalendarTime(c.t, utc));
    EXPECT_EQ(Fields(utc), c.expected);
  }
}

TEST(CalendarTime, LocalTimeIsWithinADayOfUtcAfter2038) {
  std::tm local{};
  ASSERT_TRUE(LocalCalendarTime(4103784000, local));  // 2100-01-16 12:00 UTC
  EXPECT_EQ(local.tm_year, 200);
  EXPECT_EQ(local.tm_mon, 0);
  EXPECT_GE(local.tm_mday, 15);
  EXPECT_LE(local.tm_mday, 17);
}

TEST(CalendarTime, NegativeTimesAreRefusedOnEveryBuild) {
  std::tm t{};
  EXPECT_FALSE(UtcCalendarTime(-1, t));
  EXPECT_FALSE(LocalCalendarTime(-1, t));
  EXPECT_FALSE(UtcCalendarTime(INT64_MIN, t));
}

TEST(CalendarTime, NowAgreesWithTheStandardClock) {
  const auto standard =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::int64_t now = UnixSecondsNow();
  EXPECT_GE(now, standard);
  EXPECT_LE(now, standard + 2);
}

}  // namespace
