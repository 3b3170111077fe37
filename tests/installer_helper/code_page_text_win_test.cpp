// Conversions to a code page that refuse what it cannot hold exactly, in real code pages.
#include "code_page_text_win.h"

#include <gtest/gtest.h>

namespace installer_helper {
namespace {

TEST(ToCodePage, ExactOrNothing) {
  struct Case {
    const char* name;
    UINT codePage;
    std::wstring text;
    bool carried;
    std::string bytes;
  };
  const Case cases[] = {
      {"1252 holds e with diaeresis", 1252, L"Zo\u00eb", true, "Zo\xeb"},
      {"1252 lacks L with stroke: no best fit to L", 1252, L"\u0141ukasz", false, ""},
      {"1252 lacks a CJK character: no default ?", 1252, L"C:\\\u8868", false, ""},
      {"932 holds U+8868 (trail byte 0x5C)", 932, L"C:\\\u8868", true, "C:\\\x95\x5c"},
      {"932 lacks L with stroke", 932, L"\u0141", false, ""},
      {"UTF-8 holds everything (no flags allowed there)", CP_UTF8, L"\u0141\u8868", true, "\xc5\x81\xe8\xa1\xa8"},
      {"UTF-8 refuses a lone surrogate", CP_UTF8, std::wstring(1, wchar_t(0xD800)), false, ""},
      {"empty", 1252, L"", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> bytes = ToCodePage(c.text, c.codePage);
    ASSERT_EQ(c.carried, bytes.has_value());
    if (bytes) {
      EXPECT_EQ(c.bytes, *bytes);
      EXPECT_EQ(c.text, FromCodePage(*bytes, c.codePage)) << "and back";
    }
  }
}

}  // namespace
}  // namespace installer_helper
