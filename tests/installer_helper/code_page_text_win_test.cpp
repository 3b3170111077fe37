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
      EXPECT_EQ(c.text, FromCodePage(*bytes, c.codePage).value_or(L"(refused)")) << "and back";
    }
  }
}

// CP_ACP is the ANSI code page resolved: the same answers as the page named, and no
// flag refused on the way (WC_ERR_INVALID_CHARS goes only with a page that allows it).
TEST(ToCodePage, TheAnsiCodePageAnswersAsThePageItIs) {
  const std::wstring texts[] = {L"C:\\Apps\\Quillory", L"Zo\u00eb", L"\u0141ukasz", L"C:\\\u8868",
                                std::wstring(1, wchar_t(0xD800))};
  for (const std::wstring& text : texts) {
    SCOPED_TRACE(testing::PrintToString(std::string(text.begin(), text.end())));
    EXPECT_EQ(ToCodePage(text, GetACP()), ToCodePage(text, CP_ACP));
  }
  EXPECT_EQ(std::optional<std::string>("C:\\Apps"), ToCodePage(L"C:\\Apps", CP_ACP)) << "control: carried";
}

UINT WINAPI Utf8AnsiCodePage() { return CP_UTF8; }

// A system whose ANSI code page is UTF-8: CP_ACP takes UTF-8's flags, so a lone surrogate
// is refused (not turned into U+FFFD) and L with stroke carried (no code page 1252 in between).
TEST(ToCodePage, AnAnsiCodePageOfUtf8TakesUtf8sRules) {
  const std::optional<std::string> stroke = ToCodePage(L"\u0141ukasz", CP_ACP, Utf8AnsiCodePage);
  EXPECT_EQ(std::optional<std::string>("\xc5\x81ukasz"), stroke);
  EXPECT_EQ(std::optional<std::wstring>(L"\u0141ukasz"), FromCodePage("\xc5\x81ukasz", CP_ACP, Utf8AnsiCodePage));
  EXPECT_EQ(std::nullopt, ToCodePage(std::wstring(1, wchar_t(0xD800)), CP_ACP, Utf8AnsiCodePage));
  EXPECT_EQ(std::nullopt, FromCodePage("a\xc5", CP_ACP, Utf8AnsiCodePage)) << "a sequence cut short";
}

TEST(FromCodePage, BytesThePageDoesNotDefineAreRefused) {
  struct Case {
    const char* name;
    UINT codePage;
    std::string bytes;
    std::optional<std::wstring> text;
  };
  const Case cases[] = {
      {"932: a lead byte and its 0x5C trail byte", 932, "C:\\\x95\x5c", std::wstring(L"C:\\\u8868")},
      {"932: a lead byte cut off its trail byte", 932, "C:\\\x95", std::nullopt},
      {"UTF-8: whole", CP_UTF8, "\xc5\x81", std::wstring(L"\u0141")},
      {"UTF-8: a sequence cut short", CP_UTF8, "a\xc5", std::nullopt},
      {"UTF-8: an encoded surrogate", CP_UTF8, "\xed\xa0\x80", std::nullopt},
      {"1252: every byte defined here", 1252, "Zo\xeb", std::wstring(L"Zo\u00eb")},
      {"empty", 932, "", std::wstring()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, FromCodePage(c.bytes, c.codePage));
  }
}

}  // namespace
}  // namespace installer_helper
