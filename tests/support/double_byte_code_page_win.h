#pragma once
// Tests whose texts need the double-byte ANSI code page 932 (Shift-JIS), where the trail
// byte of characters such as U+8868 (0x95 0x5C) is the byte of the backslash. The test
// command's locale run sets QUILLORY_EXPECT_ACP=932 (and LC_ALL=ja_JP.UTF-8, from which
// Wine takes the code page): there such a test fails when it got another code page;
// in a run without it, it is skipped.
#include <windows.h>

#include <cstdlib>

#include <gtest/gtest.h>

// Shift-JIS texts whose trail bytes are 0x5C: U+8868, U+30BD, U+80FD.
inline constexpr char kShiftJisTable[] = "\x95\x5C";
inline constexpr char kShiftJisSo[] = "\x83\x5C";
inline constexpr char kShiftJisAbility[] = "\x94\x5C";

#define QUILLORY_REQUIRE_CODE_PAGE_932()                                                              \
  do {                                                                                                \
    const char* expected = std::getenv("QUILLORY_EXPECT_ACP");                                        \
    if (GetACP() != 932) {                                                                            \
      if (expected != nullptr) {                                                                      \
        FAIL() << "the locale run expects ANSI code page " << expected << " but got " << GetACP();    \
      }                                                                                               \
      GTEST_SKIP() << "needs ANSI code page 932 (the test command's run under LC_ALL=ja_JP.UTF-8)";      \
    }                                                                                                 \
  } while (0)
