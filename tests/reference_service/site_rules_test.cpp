#include "reference_service/site_rules.h"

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

TEST(SiteRules, UnmatchedOrUnusableAddressesAreNotIdentified) {
  const std::string tooLong = "https://shop.test/p/1?" + std::string(refsvc::kMaxAddressLength, 'a');
  for (const std::string& address : {std::string(), std::string("https://FILMS.test/title/a"),
                                     std::string("https://example.test/shop.test/p/x"), tooLong}) {
    EXPECT_FALSE(MatchSiteRules(kRules, address)) << address.substr(0, 60);
  }
}

TEST(SiteRules, ProblemsNameWhatMakesARuleUnusable) {
  EXPECT_EQ(refsvc::SiteRuleProblem({"media", "Films", "films/([a-z]+)"}), "");
  EXPECT_NE(refsvc::SiteRuleProblem({"book", "Films", "films/([a-z]+)"}).find("site type"), std::string::npos);
  EXPECT_NE(refsvc::SiteRuleProblem({"media", "", "films/([a-z]+)"}).find("site name"), std::string::npos);
  EXPECT_NE(refsvc::SiteRuleProblem({"media", "Films", "films/[a-z]+"}).find("capture group"), std::string::npos);
  EXPECT_NE(refsvc::SiteRuleProblem({"media", "Films", "films/(["}).find("compile"), std::string::npos);
}

}  // namespace
