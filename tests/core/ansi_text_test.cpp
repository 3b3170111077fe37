// Character walking of narrow texts: double-byte code pages like 932, where a trail byte
// may be the backslash's, and UTF-8 (65001), where IsDBCSLeadByte knows no lead bytes.
#include "core/ansi_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lead bytes of code page 932: 0x81-0x9F and 0xE0-0xFC.
bool ShiftJisLead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

const ansi::CodePage kShiftJis{932, &ShiftJisLead};
const ansi::CodePage kUtf8{ansi::kCodePageUtf8, nullptr};

const std::string kTwo = "\xC3\xA9";              // U+00E9
const std::string kThree = "\xE8\xA1\xA8";        // U+8868, whose Shift-JIS trail byte is 0x5C
const std::string kFour = "\xF0\x9F\x98\x80";     // U+1F600

std::string Repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(AnsiText, FitBytesNeverSplitsADoubleByteCharacter) {
  const std::string table = "\x95\x5C";  // its trail byte is the backslash's
  struct Case {
    std::string text;
    std::size_t max;
    std::size_t fit;
  } cases[] = {
      {"abc", 5, 3},
      {"abcdef", 4, 4},
      {"ab" + table, 4, 4},
      {"abc" + table, 4, 3},  // the cut would fall between lead and trail byte
      {table + table, 3, 2},
      {"", 0, 0},
      {table, 0, 0},
      {"a\x95", 1, 1},  // a lead byte at the end stands alone
  };
  for (const Case& c : cases) EXPECT_EQ(ansi::FitBytes(c.text, c.max, kShiftJis), c.fit) << c.text << " max " << c.max;
}

// The tray tip's cut: 127 bytes of a UTF-8 text never end inside a character.
TEST(AnsiText, FitBytesKeepsUtf8CharactersWhole) {
  struct Case {
    const char* label;
    std::string text;
    std::size_t fit;
  } cases[] = {
      {"two-byte characters from byte 0", Repeat(kTwo, 64), 126},
      {"two-byte character ending at 127", "x" + Repeat(kTwo, 63) + "yz", 127},
      {"three-byte character over the cut", std::string(125, 'x') + kThree, 125},
      {"three-byte character ending at 127", std::string(124, 'x') + kThree + "y", 127},
      {"four-byte character over the cut", std::string(124, 'x') + kFour, 124},
      {"four-byte characters from byte 0", Repeat(kFour, 32), 124},
      {"four-byte character ending at 127", std::string(123, 'x') + kFour + "y", 127},
      {"short text", kThree + kFour, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(ansi::FitBytes(c.text, 127, kUtf8), c.fit) << c.label;
}

// Well-formed sequences step whole; by our rule every byte of an ill-formed or cut-short
// one is a character of its own, so a walk never swallows the bytes that follow it.
TEST(AnsiText, Utf8CharacterLengths) {
  struct Case {
    const char* label;
    std::string text;
    std::size_t length;
  } cases[] = {
      {"ASCII", "a\xC3", 1},
      {"two bytes", kTwo, 2},
      {"three bytes", kThree, 3},
      {"four bytes", kFour, 4},
      {"highest scalar value", "\xF4\x8F\xBF\xBF", 4},
      {"lone continuation byte", "\x80z", 1},
      {"overlong two-byte form", "\xC0\xAF", 1},
      {"overlong three-byte form", "\xE0\x80\xAF", 1},
      {"overlong four-byte form", "\xF0\x80\x80\xAF", 1},
      {"surrogate", "\xED\xA0\x80", 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 1},
      {"never a lead byte", "\xF5\x80\x80\x80", 1},
      {"cut short by the end", "\xE8\xA1", 1},
      {"broken by an ASCII byte", "\xE8\\x", 1},
      {"broken in its last byte", "\xF0\x9F\x98z", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ansi::CharLength(c.text, 0, kUtf8), c.length) << c.label;
}

TEST(AnsiText, EndsWithOnlyOnACharacterBoundary) {
  struct Case {
    const char* label;
    ansi::CodePage codePage;
    std::string text;
    std::string suffix;
    bool ends;
  } cases[] = {
      {"932: the trail byte is not an ending", kShiftJis, "Page \x81x", "x", false},
      {"932: the whole character is", kShiftJis, "Page \x81x", "\x81x", true},
      {"932: after two lead bytes", kShiftJis, "\x81\x81x", "x", true},
      {"932: the empty suffix", kShiftJis, "\x81x", "", true},
      {"longer than the text", kShiftJis, "x", "xx", false},
      {"UTF-8: inside a character", kUtf8, "Page " + kThree, "\xA1\xA8", false},
      {"UTF-8: the whole character", kUtf8, "Page " + kThree, kThree, true},
      {"UTF-8: after a four-byte character", kUtf8, kFour + " - Browser", " - Browser", true},
      {"UTF-8: after an invalid byte", kUtf8, "\xE8 - Browser", " - Browser", true},
      {"single-byte: any byte", ansi::CodePage{}, "Page \x81x", "x", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ansi::EndsWith(c.text, c.suffix, c.codePage), c.ends) << c.label;
}

class ActiveCodePageTest : public ::testing::Test {
 protected:
  void TearDown() override { ansi::SetCodePage(std::nullopt); }
};

// Backslashes become slashes in the log: a trail byte 0x5C stays under 932, and under
// UTF-8, where no character holds a 0x5C byte, every backslash turns.
TEST_F(ActiveCodePageTest, ReplaceCharFollowsTheCodePageInForce) {
  const std::string text = "C:\\\x95\\\\x" + kThree + "\\";
  struct Case {
    const char* label;
    std::optional<ansi::CodePage> codePage;
    std::string replaced;
  } cases[] = {
      {"932", kShiftJis, "C:/\x95\\/x" + kThree + "/"},
      {"UTF-8", kUtf8, "C:/\x95//x" + kThree + "/"},
  };
  for (const Case& c : cases) {
    ansi::SetCodePage(c.codePage);
    std::string changed = text;
    ansi::ReplaceChar(changed, '\\', '/');
    EXPECT_EQ(changed, c.replaced) << c.label;
  }
}

}  // namespace
