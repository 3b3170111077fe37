#include "report_query.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

TEST(ReportQuery, PercentEncodesAllButUnreservedBytes) {
  EXPECT_EQ("AZaz09-._~", PercentEncode("AZaz09-._~"));
  EXPECT_EQ("Quillory%20Beta%26x%3D1%2F%25%2B", PercentEncode("Quillory Beta&x=1/%+"));
  EXPECT_EQ("%C3%A9%FF%00", PercentEncode(std::string("\xC3\xA9\xFF\0", 4)));
}

TEST(ReportQuery, BuildsTheFixedQuery) {
  ReportFields f;
  f.action = "install";
  f.program = "Quillory Beta";
  f.version = "1.21.0";
  f.major = 6;
  f.minor = 1;
  f.os = "Windows_7";
  f.timestamp = -12;
  EXPECT_EQ(
      "/accessInfo.php?access=app_info&action=install&program=Quillory%20Beta&version=1.21.0&major=6&minor=1"
      "&os=Windows_7&os_timestamp=-12",
      ReportPathAndQuery(f));
  EXPECT_EQ("/accessInfo.php?access=app_info&action=&program=&version=&major=0&minor=0&os=&os_timestamp=0",
            ReportPathAndQuery(ReportFields{}));
}

TEST(ReportQuery, FileTimesBecomeSigned32BitSeconds) {
  constexpr std::uint64_t kTicksPerSecond = 10000000;
  constexpr std::uint64_t k1970 = 11644473600ULL * kTicksPerSecond;
  EXPECT_EQ(0, UnixSecondsFromFileTime(k1970));
  EXPECT_EQ(1299196800, UnixSecondsFromFileTime(k1970 + 1299196800ULL * kTicksPerSecond + 9999999));
  EXPECT_EQ(-1, UnixSecondsFromFileTime(k1970 - kTicksPerSecond));
  // Past 2038 the 32-bit field wraps.
  EXPECT_EQ(INT32_MIN, UnixSecondsFromFileTime(k1970 + 2147483648ULL * kTicksPerSecond));
}

TEST(ReportQuery, Utf16TextsTravelAsUtf8) {
  EXPECT_EQ("Caf\xC3\xA9 \xEF\xBC\xA1 \xF0\x9F\x98\x80", Utf8FromUtf16<char16_t>(u"Caf\u00e9 \uFF21 \U0001F600"));
  EXPECT_EQ("\xEF\xBF\xBDx", Utf8FromUtf16<char16_t>(std::u16string(1, char16_t(0xD800)) + u"x"));
}

}  // namespace
}  // namespace corvanta
