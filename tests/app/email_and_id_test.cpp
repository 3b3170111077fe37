#include <gtest/gtest.h>

#include "core/ansi_text.h"
#include "app/email_and_id.h"

namespace {

bool ShiftJisLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

TEST(CleanId, RemovesEveryRefusedCharacter) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"abcd1 !()", "abcd1"},
      {"AB-12_x.y+z@w", "AB-12_x.y+z@w"},
      {" !\"#$%&'()*,/:;<=>?[\\]^`{|}~", ""},
      {"", ""},
      {"\xE9t\xE9", "\xE9t\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanId(c.in), c.out) << c.in;
}

TEST(CleanId, KeepsTrailBytesThatLookLikeRefusedCharacters) {
  ansi::SetLeadBytePredicate(&ShiftJisLeadByte);
  EXPECT_EQ(CleanId("A\x95\\ \\"), "A\x95\\");  // 0x95 0x5C is one character
  ansi::SetLeadBytePredicate(nullptr);
}

TEST(IsValidEmail, AcceptsAndRefuses) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"a@b.c", true},
      {"first.last+tag-x_y@example.com", true},
      {".a@b.c", true},
      {"\xE9l\xE8ve@\xE9" "cole.fr", true},
      {"", false},
      {"@b.c", false},
      {"a@bc", false},
      {"a.b@c", false},
      {"a@b.c.", false},
      {"a.@b.c", false},
      {"a@.b.c", false},
      {"a..b@c.d", false},
      {"a@b..c", false},
      {"a@b@c.d", false},
      {"a b@c.d", false},
      {"a\"b@c.d", false},
      {"a@b.c;", false},
      {"a*b@c.d", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidEmail(c.text), c.valid) << c.text;
}

TEST(IsValidEmail, SearchesCharactersNotBytesInDoubleByteCodePage) {
  ansi::SetLeadBytePredicate(&ShiftJisLeadByte);
  // 0x81 0x40 is one character whose trail byte is "@"; the address has one real "@".
  EXPECT_TRUE(IsValidEmail("a\x81\x40x@b.c"));
  // 0x81 0x2E is one character: its trail byte is no "." before the "@" ...
  EXPECT_TRUE(IsValidEmail("a\x81.@b.c"));
  // ... nor the "." that must follow the "@".
  EXPECT_FALSE(IsValidEmail("a@b\x81."));
  ansi::SetLeadBytePredicate(nullptr);
}

}  // namespace
