#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reference_service/seed_loader.h"
#include "reference_service/storage.h"
#include "test_service.h"

namespace {

using refsvc::ParseSeed;
using refsvc::SeedError;
using refsvc::Storage;

TEST(Seed, BrowserDescriptionsBecomeTheFlatStopSeparatedList) {
  const auto seed = ParseSeed(R"J({"accounts": [{"email": "a@b.test", "id": "X1", "browser_descriptions": [
      {"title_suffix": " Alt0151 Browser", "steps": [
          {"scope": 4, "control_type": 50021, "name": "Navigation", "index": 1},
          {"scope": "2", "control_type": "50004"}]},
      {"title_suffix": "", "steps": [{"scope": 4, "control_type": 50004, "name": "Address"}]}]}]})J");
  const std::vector<std::string> expected = {" Alt0151 Browser", "4", "50021", "Navigation", "1", "2", "50004", "", "0",
                                             "STOP", "", "4", "50004", "Address", "0", "STOP"};
  ASSERT_EQ(seed.accounts.size(), 1u);
  EXPECT_EQ(seed.accounts[0].browserDescriptionItems, expected);
}

TEST(Seed, TopLevelListsServeAccountsThatNameNoneOfTheirOwn) {
  const auto seed = ParseSeed(R"J({
      "supported_sites": ["shared.test/"],
      "site_rules": [{"site_type": "store", "site_name": "Shared", "pattern": "shared\\.test/([0-9]+)"}],
      "accounts": [
        {"email": "a@b.test", "id": "A"},
        {"email": "c@d.test", "id": "C", "supported_sites": [], "site_rules": [
          {"site_type": "media", "site_name": "Own", "pattern": "own\\.test/([0-9]+)"}]}]})J");
  ASSERT_EQ(seed.accounts.size(), 2u);
  EXPECT_EQ(seed.accounts[0].supportedSites, std::vector<std::string>{"shared.test/"});
  ASSERT_EQ(seed.accounts[0].siteRules.size(), 1u);
  EXPECT_EQ(seed.accounts[0].siteRules[0].siteName, "Shared");
  EXPECT_TRUE(seed.accounts[1].supportedSites.empty());
  ASSERT_EQ(seed.accounts[1].siteRules.size(), 1u);
  EXPECT_EQ(seed.accounts[1].siteRules[0].siteName, "Own");
}

TEST(Seed, ErrorsNameThePlaceOfTheFault) {
  const struct {
    const char* json;
    const char* place;
  } cases[] = {
      {"{", "not valid JSON"},
      {"[]", "top level"},
      {R"J({"accounts": [{"email": "a@b.test"}]})J", "accounts[0].id"},
      {R"J({"accounts": [{"email": "a@b.test", "id": ""}]})J", "accounts[0]"},
      {R"J({"site_rules": [{"site_type": "book", "site_name": "S", "pattern": "s/(x)"}]})J", "seed.site_rules[0]"},
      {R"J({"accounts": [{"email": "a", "id": "b", "site_rules": [
          {"site_type": "media", "site_name": "S", "pattern": "s/x"}]}]})J", "accounts[0].site_rules[0]"},
      {R"J({"accounts": [{"email": "a", "id": "b", "browser_descriptions": [
          {"title_suffix": "x", "steps": [{"scope": 4}]}]}]})J", "accounts[0].browser_descriptions[0].steps[0]"},
      {R"J({"accounts": [{"email": "a", "id": "b", "items": [
          {"site_type": "media", "site_name": "S", "site_item_id": "1", "added_utc": "5"}]}]})J",
       "accounts[0].items[0].added_utc"},
      {R"J({"current_version": 121})J", "current_version"},
  };
  for (const auto& c : cases) {
    try {
      ParseSeed(c.json);
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const SeedError& error) {
      EXPECT_NE(std::string(error.what()).find(c.place), std::string::npos) << error.what();
    }
  }
}

TEST(Seed, TheShippedDemoSeedLoadsWithItsDemoAccount) {
  Storage storage(":memory:");
  ASSERT_TRUE(storage.ImportSeedIfEmpty(refsvc::LoadSeedFile(QUILLORY_DEMO_SEED), 1));
  const auto accountId = storage.FindAccountId("demo@quillory.test", "DEMO1234");
  ASSERT_TRUE(accountId);
  EXPECT_EQ(storage.SiteRules(*accountId).size(), 4u);
  const auto browsers = storage.BrowserDescriptionItems(*accountId);
  ASSERT_FALSE(browsers.empty());
  EXPECT_EQ(browsers.back(), "STOP");
  EXPECT_NE(std::find(browsers.begin(), browsers.end(), " Alt0151 Mozilla Firefox"), browsers.end());
}

TEST(Storage, SeedGoesOnlyIntoAnEmptyDatabaseAndWhollyOrNotAtAll) {
  Storage storage(":memory:");
  refsvc::SeedData duplicate = ParseSeed(
      R"J({"accounts": [{"email": "a@b.test", "id": "A"}, {"email": "A@B.test", "id": "a"}]})J");
  EXPECT_THROW(storage.ImportSeedIfEmpty(duplicate, 1), std::runtime_error);
  EXPECT_FALSE(storage.FindAccountId("a@b.test", "A"));  // the first account was rolled back too

  const refsvc::SeedData seed = ParseSeed(R"J({"accounts": [{"email": "a@b.test", "id": "A"}]})J");
  EXPECT_TRUE(storage.ImportSeedIfEmpty(seed, 1));
  EXPECT_FALSE(storage.ImportSeedIfEmpty(ParseSeed(R"J({"accounts": [{"email": "x@y.test", "id": "X"}]})J"), 1));
  EXPECT_FALSE(storage.FindAccountId("x@y.test", "X"));
}

TEST(Storage, ItemsSurviveReopeningTheDatabaseFile) {
  refsvc_test::TempDir dir;
  const std::string path = dir.File("data.sqlite3").string();
  std::string itemId;
  std::string accountId;
  {
    Storage storage(path);
    storage.ImportSeedIfEmpty(ParseSeed(R"J({"accounts": [{"email": "a@b.test", "id": "A"}]})J"), 1);
    accountId = *storage.FindAccountId("a@b.test", "A");
    itemId = storage.InsertItem(accountId, "store", "Shop", "42", 1234);
    storage.UpdateItemMetadata(itemId, "{\"k\":\"v\"}");
  }
  Storage reopened(path);
  const auto item = reopened.FindItem(itemId);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->accountId, accountId);
  EXPECT_EQ(item->addedUtc, 1234);
  EXPECT_EQ(item->metadata, "{\"k\":\"v\"}");
}

}  // namespace
