#include "text_units.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

bool ShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

const AnsiCodePage kSingleByte{1252, NoLeadBytes};
const AnsiCodePage kShiftJis{932, ShiftJisLead};
// IsDBCSLeadByte knows no lead bytes in code page 65001.
const AnsiCodePage kUtf8{kCodePageUtf8, NoLeadBytes};

TEST(TextUnits, CutsToTheBufferKeepingRoomForTheTerminator) {
  const std::string text(10000, 'a');
  EXPECT_EQ(249u, CutLength(text, 250, kSingleByte));
  EXPECT_EQ(3u, CutLength("abc", 250, kSingleByte));
  EXPECT_EQ(0u, CutLength("abc", 1, kSingleByte));
  EXPECT_EQ(0u, CutLength("abc", 0, kSingleByte));
  // A double-byte character is kept whole or left out.
  EXPECT_EQ(2u, CutLength("ab\x95\x5C", 4, kShiftJis));
  EXPECT_EQ(4u, CutLength("ab\x95\x5C", 5, kShiftJis));
}

// With code page 65001 a cut steps whole well-formed sequences; each byte of an
// ill-formed or cut-short one is a character of its own.
TEST(TextUnits, CutsUtf8WithoutSplittingACharacter) {
  const std::string two = "\xC3\xA9", three = "\xE8\xA1\xA8", four = "\xF0\x9F\x98\x80";
  struct Case {
    const char* label;
    std::string text;
    std::size_t capacity;
    std::size_t cut;
  } cases[] = {
      {"two bytes over the cut", "ab" + two, 4, 2},
      {"two bytes ending at the cut", "ab" + two, 5, 4},
      {"three bytes over the cut", "ab" + three, 5, 2},
      {"three bytes ending at the cut", "ab" + three + "c", 6, 5},
      {"four bytes over the cut", "ab" + four, 6, 2},
      {"four bytes ending at the cut", "ab" + four + "c", 7, 6},
      {"overlong form is single bytes", "ab\xE0\x80\x80", 4, 3},
      {"surrogate is single bytes", "ab\xED\xA0\x80", 4, 3},
      {"above U+10FFFF is single bytes", "ab\xF4\x90\x80\x80", 5, 4},
      {"sequence cut short is single bytes", "ab\xE8\xA1", 4, 3},
      {"lone trail byte", "ab\xA1", 4, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(c.cut, CutLength(c.text, c.capacity, kUtf8)) << c.label;
  // The double-byte rule would take a UTF-8 lead byte alone; the code page decides.
  EXPECT_EQ(3u, CutLength("ab" + three, 4, kSingleByte));
}

TEST(TextUnits, CutsUtf16WithoutSplittingAPair) {
  const std::u16string text = u"ab\U0001F600c";
  EXPECT_EQ(2u, CutLength16<char16_t>(text, 4));
  EXPECT_EQ(4u, CutLength16<char16_t>(text, 5));
  EXPECT_EQ(5u, CutLength16<char16_t>(text, 250));
}

TEST(TextUnits, ReplacesEveryOccurrence) {
  EXPECT_EQ("N\\x N\\y", ReplaceAll<char>("O\\x O\\y", "O", "N"));
  EXPECT_EQ("OOO", ReplaceAll<char>("O", "O", "OOO"));  // no re-scan of the replacement
  EXPECT_EQ("abc", ReplaceAll<char>("abc", "", "x"));
}

}  // namespace
}  // namespace corvanta
