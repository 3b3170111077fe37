#include "text_units.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

bool ShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

TEST(TextUnits, CutsToTheBufferKeepingRoomForTheTerminator) {
  const std::string text(10000, 'a');
  EXPECT_EQ(249u, CutLength(text, 250, NoLeadBytes));
  EXPECT_EQ(3u, CutLength("abc", 250, NoLeadBytes));
  EXPECT_EQ(0u, CutLength("abc", 1, NoLeadBytes));
  EXPECT_EQ(0u, CutLength("abc", 0, NoLeadBytes));
  // A double-byte character is kept whole or left out.
  EXPECT_EQ(2u, CutLength("ab\x95\x5C", 4, ShiftJisLead));
  EXPECT_EQ(4u, CutLength("ab\x95\x5C", 5, ShiftJisLead));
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
