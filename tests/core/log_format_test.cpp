#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "core/ansi_text.h"
#include "core/log_format.h"

namespace {

// Shift-JIS lead bytes: their trail bytes include 0x5C, the backslash.
bool ShiftJisLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

struct DoubleByteCodePage {
  DoubleByteCodePage() { ansi::SetLeadBytePredicate(&ShiftJisLeadByte); }
  ~DoubleByteCodePage() { ansi::SetLeadBytePredicate(nullptr); }
};

std::string Message(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = FormatLogMessage(format, args);
  va_end(args);
  return text;
}

std::tm Tm(int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(LogTimeStamp, UsesEnglishMonthAndTwoDigitFields) {
  EXPECT_EQ(FormatLogTimeStamp(Tm(3, 7, 9, 5, 31)), "[Mar-07][09:05:31]");
  EXPECT_EQ(FormatLogTimeStamp(Tm(1, 1, 0, 0, 0)), "[Jan-01][00:00:00]");
  EXPECT_EQ(FormatLogTimeStamp(Tm(12, 31, 23, 59, 59)), "[Dec-31][23:59:59]");
}

TEST(LogLine, LayoutPerLevel) {
  const std::string stamp = "[Mar-07][09:05:31]";
  struct Case {
    int level;
    const char* expected;
  } cases[] = {
      {LOG_PLAIN, "text\n"},
      {LOG_INFO, "[Mar-07][09:05:31] text\n"},
      {LOG_TRACE, ""},
      {LOG_WARN, "[Mar-07][09:05:31][WARN] text\n"},
      {LOG_ERROR, "[Mar-07][09:05:31][ERROR] text\n"},
      {5, ""},
      {-1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatLogLine(c.level, stamp, "text"), c.expected) << "level " << c.level;
  }
}

TEST(LogMessage, FormatsAndWritesBackslashesAsSlashes) {
  EXPECT_EQ(Message("Application Data [%s]", "C:\\Users\\ann\\AppData"), "Application Data [C:/Users/ann/AppData]");
  EXPECT_EQ(Message("failed [%i]", 12029), "failed [12029]");
}

TEST(LogMessage, KeepsTrailBytesThatLookLikeBackslashesInDoubleByteCodePage) {
  DoubleByteCodePage codePage;
  // 0x95 0x5C is one character; the lone 0x5C after it is a real backslash.
  EXPECT_EQ(Message("%s", "C:\\\x95\\\\x"), "C:/\x95\\/x");
}

TEST(LogMessage, CutsLongMessagesAt2047Bytes) {
  const std::string longText(5000, 'a');
  EXPECT_EQ(Message("%s", longText.c_str()), std::string(2047, 'a'));
  EXPECT_EQ(Message("%s", std::string(2047, 'b').c_str()).size(), 2047u);
}

TEST(LogMessage, CutNeverLeavesHalfADoubleByteCharacter) {
  DoubleByteCodePage codePage;
  const std::string text = std::string(2046, 'a') + "\x95\x5C" + "tail";
  EXPECT_EQ(Message("%s", text.c_str()), std::string(2046, 'a'));
}

TEST(LogMessage, CutNeverLeavesPartOfAUtf8Character) {
  ansi::SetCodePage(ansi::CodePage{ansi::kCodePageUtf8, nullptr});
  const std::string three = "\xE8\xA1\xA8";      // U+8868
  const std::string four = "\xF0\x9F\x98\x80";  // U+1F600
  std::string threes;
  for (int i = 0; i < 1000; ++i) threes += three;
  struct Case {
    const char* label;
    std::string text;
    std::size_t kept;  // the message is the text's first `kept` bytes
  } cases[] = {
      {"three bytes over the limit", std::string(2045, 'a') + three, 2045},
      {"four bytes over the limit", std::string(2044, 'a') + four, 2044},
      {"three bytes ending at the limit", std::string(2044, 'a') + three + "tail", 2047},
      {"four bytes ending at the limit", std::string(2043, 'a') + four + "tail", 2047},
      {"characters far past the limit", threes, 2046},
  };
  for (const Case& c : cases) EXPECT_EQ(Message("%s", c.text.c_str()), c.text.substr(0, c.kept)) << c.label;
  ansi::SetCodePage(std::nullopt);
}

}  // namespace
