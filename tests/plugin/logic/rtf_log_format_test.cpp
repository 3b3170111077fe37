#include "rtf_log_format.h"

#include <gtest/gtest.h>

#include <string>

namespace corvanta {
namespace {

constexpr LocalTime kTime{2024, 3, 7, 9, 5, 2};
const std::string kPrefix = " 09:05:02 :: \\cf1\\f0 ";
const std::string kSuffix = "\\cf0\\f1\\par";

// Shift-JIS style: 0x81-0x9F and 0xE0-0xFC start a two-byte character.
bool ShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
const AnsiCodePage kShiftJis{932, ShiftJisLead};

TEST(RtfLogFormat, HeaderIsTheFixedPreambleAndStartBlock) {
  const std::string expected =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Courier New;}"
      "{\\f1\\fnil\\fcharset0 Courier New;}}"
      "{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}"
      "{\\*\\generator Msftedit 5.41.15.1503;}\\viewkind4\\uc1\\pard\\fs20"
      "--------------------------------------\\par Logging started: 03/07/2024 - 09:05:02 "
      "\\par---------------------------------------\\par \\par";
  EXPECT_EQ(expected, RtfHeader(kTime));
}

struct NarrowCase {
  const char* name;
  std::string message;
  std::string body;
};

TEST(RtfLogFormat, NarrowEntries) {
  const NarrowCase cases[] = {
      {"plain", "Looking in [x]", "Looking in [x]"},
      {"path slashes", "Moved [C:\\Old\\Data][a.dat] to [D:\\N]", "Moved [C:/Old/Data][a.dat] to [D:/N]"},
      {"braces escaped", "Looking in [C:\\Logs {old}]", "Looking in [C:/Logs \\{old\\}]"},
      // 0x95 0x5C is one character whose second byte is a backslash.
      {"double-byte trail kept", "[C:\\\x95\x5C\\x]", "[C:/\x95\x5C/x]"},
      {"lone lead byte at the end", "a\x95", "a\x95"},
  };
  for (const NarrowCase& c : cases) {
    EXPECT_EQ(kPrefix + c.body + kSuffix, RtfEntry(kTime, c.message, kShiftJis)) << c.name;
  }
}

TEST(RtfLogFormat, NarrowMessageIsCutToItsBufferWithoutSplittingACharacter) {
  EXPECT_EQ(kPrefix + std::string(1023, 'x') + kSuffix, RtfEntry(kTime, std::string(5000, 'x'), kShiftJis));
  // 1022 bytes, then a two-byte character that would need bytes 1023 and 1024.
  const std::string message = std::string(1022, 'x') + "\x95\x5C" + "tail";
  EXPECT_EQ(kPrefix + std::string(1022, 'x') + kSuffix, RtfEntry(kTime, message, kShiftJis));
}

TEST(RtfLogFormat, Utf8MessageIsCutWithoutSplittingACharacter) {
  const AnsiCodePage utf8{kCodePageUtf8, NoLeadBytes};
  const std::string three = "\xE8\xA1\xA8", four = "\xF0\x9F\x98\x80";
  struct Case {
    const char* label;
    std::string message;
    std::string body;
  } cases[] = {
      {"three bytes over the buffer", std::string(1021, 'x') + three, std::string(1021, 'x')},
      {"four bytes over the buffer", std::string(1020, 'x') + four, std::string(1020, 'x')},
      {"four bytes ending at the buffer", std::string(1019, 'x') + four + "tail", std::string(1019, 'x') + four},
      {"backslashes around characters", "[C:\\" + three + "\\x]", "[C:/" + three + "/x]"},
  };
  for (const Case& c : cases) EXPECT_EQ(kPrefix + c.body + kSuffix, RtfEntry(kTime, c.message, utf8)) << c.label;
}

TEST(RtfLogFormat, WideEntriesEscapeEverythingOutsideAscii) {
  // e-acute, a BMP character above 0x7FFF (written negative), and a surrogate pair.
  const std::u16string message = u"Moved [C:\\D\u00e9j\u00e0\\\uFF21][\U0001F600.dat]";
  const std::string body = "Moved [C:/D\\u233?j\\u224?/\\u-223?][\\u-10179?\\u-8704?.dat]";
  EXPECT_EQ(kPrefix + body + kSuffix, RtfEntry16(kTime, message));
}

TEST(RtfLogFormat, WideMessageIsCutWithoutSplittingASurrogatePair) {
  const std::u16string message = std::u16string(1022, u'x') + u"\U0001F600";
  EXPECT_EQ(kPrefix + std::string(1022, 'x') + kSuffix, RtfEntry16(kTime, message));
}

}  // namespace
}  // namespace corvanta
