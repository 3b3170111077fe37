#include <gtest/gtest.h>

#include <stdexcept>

#include "service/browser_description_reading.h"

namespace {

struct Parsed {
  std::vector<BrowserDescription> descriptions;
  std::vector<std::string> reports;
};

Parsed Parse(const std::string& body) {
  Parsed parsed;
  parsed.descriptions =
      ParseBrowserDescriptions(body, [&](const std::string& message) { parsed.reports.push_back(message); });
  return parsed;
}

TEST(BrowserDescriptionParsing, StopClosesDescriptionsAndTokensBecomeEmDashes) {
  struct Case {
    std::string body;
    std::vector<BrowserDescription> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"[]", {}},
      {R"(["s", "2", "50004", "", "0", "STOP", "left over"])", {{"s", "2", "50004", "", "0"}}},
      {R"(["STOP"])", {{}}},
      {R"(["a", "STOP", "STOP", "b", "STOP"])", {{"a"}, {}, {"b"}}},
      {R"(["a", "b"])", {}},
      {R"(["stop", "STOP ", "STOP"])", {{"stop", "STOP "}}},
      {R"(["Alt0151", "xAlt0151yAlt0151z", "Alt0151Alt0151", "AltAlt0151151", "STOP"])",
       {{"\x97", "x\x97y\x97z", "\x97\x97", "Alt\x97" "151"}}},
      // The bytes of the JSON strings stay UTF-8; escapes are decoded by the reader.
      {R"(["\u00e9 \u2014", "\u0041lt0151", "STOP"])", {{"\xc3\xa9 \xe2\x80\x94", "\x97"}}},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.body);
    EXPECT_EQ(parsed.descriptions, c.expected) << c.body;
    EXPECT_TRUE(parsed.reports.empty()) << c.body;
  }
}

TEST(BrowserDescriptionParsing, UnreadableReplyIsReportedOnceAndKeepsClosedDescriptions) {
  struct Case {
    std::string body;
    std::vector<BrowserDescription> expected;
    std::string failure;  // the library's text after the prefix, from its start
  };
  const Case cases[] = {
      {R"(["a", "STOP", "b", 3, "c", "STOP"])", {{"a"}}, "[json.exception.type_error.302] type must be string, but is number"},
      {R"(["a", "STOP", null])", {{"a"}}, "[json.exception.type_error.302] type must be string, but is null"},
      {R"({"items": ["a", "STOP"]})", {}, "[json.exception.type_error.302] type must be array, but is object"},
      {R"("STOP")", {}, "[json.exception.type_error.302] type must be array, but is string"},
      {R"(["a", "STOP")", {}, "[json.exception.parse_error.101]"},
      {"[\"a\", \"STOP\"] // comment", {}, "[json.exception.parse_error.101]"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = Parse(c.body);
    EXPECT_EQ(parsed.descriptions, c.expected) << c.body;
    ASSERT_EQ(parsed.reports.size(), 1u) << c.body;
    EXPECT_EQ(parsed.reports[0].rfind("CAutomation.GetUiAutomationDataBrowserUrl | Exception: " + c.failure, 0), 0u)
        << parsed.reports[0];
  }
}

TEST(BrowserDescriptionParsing, ThrowingReportDoesNotEscape) {
  std::vector<BrowserDescription> descriptions;
  EXPECT_NO_THROW(descriptions = ParseBrowserDescriptions(R"(["a", "STOP", 1])",
                                                          [](const std::string&) { throw std::runtime_error("x"); }));
  EXPECT_EQ(descriptions, (std::vector<BrowserDescription>{{"a"}}));
}

}  // namespace
