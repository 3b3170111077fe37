// The plug-in's conversion from UTF-16 to a code page, with the code page passed in:
// UTF-8 stands for a system whose ANSI code page is 65001, which Wine cannot be set to.
#include <gtest/gtest.h>

#include "tstring_win.h"

namespace {

TEST(WideToCodePage, ConvertsExactlyOrReportsFailure) {
  struct Case {
    const char* name;
    unsigned codePage;
    std::wstring text;
    bool converted;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8: a Logs path", CP_UTF8, L"C:\\Zeph Old\\Logs", true, "C:\\Zeph Old\\Logs"},
      {"UTF-8: accents, CJK and a snowman", CP_UTF8, L"Donn\u00e9es \u65e5\u672c \u2603", true,
       "Donn\xc3\xa9" "es \xe6\x97\xa5\xe6\x9c\xac \xe2\x98\x83"},
      {"UTF-8: a surrogate pair", CP_UTF8, L"\U0001F600", true, "\xf0\x9f\x98\x80"},
      {"UTF-8: a lone surrogate is not text", CP_UTF8, std::wstring(L"a") + wchar_t(0xD800) + L"b", false, ""},
      {"1252: e acute", 1252, L"Caf\u00e9", true, "Caf\xe9"},
      {"1252: no best fit for CJK", 1252, L"\u65e5", false, ""},
      {"932: trail byte 0x5C", 932, L"\u8868\\x", true, "\x95\x5c\\x"},
      {"empty text", CP_UTF8, L"", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = "left over";
    EXPECT_EQ(c.converted, corvanta::WideToCodePage(c.codePage, c.text, bytes));
    EXPECT_EQ(c.bytes, bytes);
  }
}

}  // namespace
