#include "config_tokens.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

TEST(ConfigTokens, FindsTheTokenAfterTheKey) {
  EXPECT_EQ("C:\\Zeph*Old\\Logs", FindConfigValue("Port 81\nLogFolder C:\\Zeph*Old\\Logs\nName x\n", "LogFolder"));
  EXPECT_EQ("b", FindConfigValue("  LogFolder\t\t b", "LogFolder"));
  // Keys match whole tokens only, and a key with no value gives nothing.
  EXPECT_EQ(std::nullopt, FindConfigValue("MyLogFolder a LogFolders b", "LogFolder"));
  EXPECT_EQ(std::nullopt, FindConfigValue("Port 81 LogFolder", "LogFolder"));
  EXPECT_EQ(std::nullopt, FindConfigValue("", "LogFolder"));
}

struct RewriteCase {
  const char* name;
  const char* before;
  const char* after;
};

TEST(ConfigTokens, RewritesOnlyThePairOfTheKey) {
  const RewriteCase cases[] = {
      {"pair in the middle", "Port 81\nLogFolder old\nName x\n", "Port 81\nLogFolder\tNEW\nName x\n"},
      {"separators of other pairs kept", "Port\t81 LogFolder old Name x\n", "Port\t81 LogFolder\tNEW\nName x\n"},
      {"runs of white space shrink", "\n\nPort   81\n\n\nName x\n", "Port 81\nName x\n"},
      {"last pair without line end", "Port 81 LogFolder old", "Port 81 LogFolder\tNEW\n"},
      {"key without value", "Port 81 LogFolder", "Port 81 LogFolder\tNEW\n"},
      {"every pair of the key", "LogFolder a LogFolder b", "LogFolder\tNEW\nLogFolder\tNEW\n"},
      // Nothing is invented after a last token that has no white space after it.
      {"file not ending in white space", "LogFolder old\nName x", "LogFolder\tNEW\nName x"},
      {"key absent", "Port 81\nName x\n", "Port 81\nName x\n"},
      {"empty file", "", ""},
  };
  for (const RewriteCase& c : cases) {
    EXPECT_EQ(c.after, RewriteConfigValue(c.before, "LogFolder", "NEW")) << c.name;
  }
}

TEST(ConfigTokens, LongTokensStayWhole) {
  const std::string longValue(600, 'v');
  const std::string text = "LogFolder " + longValue + " Name " + longValue + "\n";
  EXPECT_EQ(longValue, FindConfigValue(text, "LogFolder"));
  EXPECT_EQ("LogFolder\tNEW\nName " + longValue + "\n", RewriteConfigValue(text, "LogFolder", "NEW"));
}

TEST(ConfigTokens, TextModeLineEnds) {
  EXPECT_EQ("a\nb\r c\n", FromTextMode("a\r\nb\r c\r\n"));
  EXPECT_EQ("a\r\nb\r\n", ToTextMode("a\nb\n"));
  const std::string crlfFile = "Port 81\r\nLogFolder old\r\nName x\r\n";
  EXPECT_EQ("Port 81\r\nLogFolder\tNEW\r\nName x\r\n",
            ToTextMode(RewriteConfigValue(FromTextMode(crlfFile), "LogFolder", "NEW")));
}

}  // namespace
}  // namespace corvanta
