// Character walking of narrow texts under a double-byte rule like code page 932's.
#include "core/ansi_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lead bytes of code page 932: 0x81-0x9F and 0xE0-0xFC.
bool ShiftJisLead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

class AnsiTextTest : public ::testing::Test {
 protected:
  void SetUp() override { ansi::SetLeadBytePredicate(&ShiftJisLead); }
  void TearDown() override { ansi::SetLeadBytePredicate(nullptr); }
};

TEST_F(AnsiTextTest, FitBytesNeverSplitsADoubleByteCharacter) {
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
  for (const Case& c : cases) EXPECT_EQ(ansi::FitBytes(c.text, c.max), c.fit) << c.text << " max " << c.max;
}

}  // namespace
