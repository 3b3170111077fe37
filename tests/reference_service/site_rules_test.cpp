#include "reference_service/site_rules.h"
#include "reference_service/site_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using refsvc::MatchSiteRules;
using refsvc::SiteRule;

const std::vector<SiteRule> kRules = {
    {"media", "Films", R"(^https?://films\.test/(?:title/([a-z0-9]+))?)"},
    {"store", "Shop", R"(shop\.test/p/([0-9]+))"},
    {"store", "ShopDuplicate", R"(shop\.test/p/([0-9]+))"},  // never reached: the first rule wins
    {"profile", "Broken", R"(people\.test/([a-z)"},          // does not compile: passed over
    {"profile", "Lookahead", R"(people\.test/(?=u)(u))"},    // not RE2 syntax: passed over
    {"profile", "People", R"(people\.test/u/([a-z]+))"},
};

TEST(SiteRules, FirstMatchingRuleGivesTypeNameAndCapturedId) {
  const struct {
    std::string address;
    std::string type, name, id;
  } cases[] = {
      {"https://films.test/title/abc1?x=2", "media", "Films", "abc1"},
      {"http://films.test/", "media", "Films", ""},  // a site page without an item
      {"https://www.shop.test/p/42#reviews", "store", "Shop", "42"},
      {"https://people.test/u/ann", "profile", "People", "ann"},
  };
  for (const auto& c : cases) {
    const auto page = MatchSiteRules(kRules, c.address);
    ASSERT_TRUE(page) << c.address;
    EXPECT_EQ(page->siteType, c.type) << c.address;
    EXPECT_EQ(page->siteName, c.name) << c.address;
    EXPECT_EQ(page->siteItemId, c.id) << c.address;
  }
}

TEST(SiteRules, UnmatchedAddressesAreNotIdentified) {
  for (const std::string& address : {std::string(), std::string("https://FILMS.test/title/a"),
                                     std::string("https://example.test/shop.test/p/x")}) {
    EXPECT_FALSE(MatchSiteRules(kRules, address)) << address;
  }
}

// Rules and addresses that make a backtracking engine recurse once per character (and
// overflow its stack) or take exponential time. Each case would crash or hang the
// test with such an engine.
TEST(SiteRules, AnyRuleOnALongAddressIsMatchedWithoutDeepRecursionOrBacktracking) {
  const std::string longTail(1 << 20, 'a');
  const struct {
    std::string pattern, address;
    bool matches;
  } cases[] = {
      {"(.*)", "https://x.test/" + longTail, true},
      {"^https://x\\.test/((?:a|aa)*)$", "https://x.test/" + longTail, true},
      {"((a*)*)b", longTail, false},
      {"((a|a)*)b", std::string(4096, 'a'), false},
      {"(\\w+\\s?)+$", std::string(5000, 'x') + "!", false},
  };
  for (const auto& c : cases) {
    const auto page = MatchSiteRules({{"media", "M", c.pattern}}, c.address);
    EXPECT_EQ(page.has_value(), c.matches) << c.pattern;
  }
}
// One table of site types: each row is accepted everywhere a site type is read, and the
// refusals name the table's rows.
TEST(SiteTypes, EveryRowOfTheTableIsAcceptedAndNamedInRefusals) {
  std::string names;
  for (const refsvc::SiteType& type : refsvc::kSiteTypes) {
    EXPECT_TRUE(refsvc::IsSiteType(type.name)) << type.name;
    EXPECT_EQ(refsvc::SiteRuleProblem({type.name, "Site", "site/([a-z]+)"}), "") << type.name;
    names += std::string(names.empty() ? "" : ", ") + type.name;
  }
  EXPECT_FALSE(refsvc::IsSiteType("book"));
  EXPECT_EQ(refsvc::SiteTypeNames(", ", ", "), names);
  EXPECT_EQ(refsvc::SiteTypeNames(", ", " or "), "media, store, investment or profile");
  EXPECT_NE(refsvc::SiteRuleProblem({"book", "Site", "site/([a-z]+)"}).find(names), std::string::npos);
}

TEST(SiteRules, ProblemsNameWhatMakesARuleUnusable) {
  EXPECT_EQ(refsvc::SiteRuleProblem({"media", "Films", "films/([a-z]+)"}), "");
  EXPECT_NE(refsvc::SiteRuleProblem({"book", "Films", "films/([a-z]+)"}).find("site type"), std::string::npos);
  EXPECT_NE(refsvc::SiteRuleProblem({"media", "", "films/([a-z]+)"}).find("site name"), std::string::npos);
  EXPECT_NE(refsvc::SiteRuleProblem({"media", "Films", "films/[a-z]+"}).find("capture group"), std::string::npos);
  EXPECT_NE(refsvc::SiteRuleProblem({"media", "Films", "films/(["}).find("compile"), std::string::npos);
}

}  // namespace
