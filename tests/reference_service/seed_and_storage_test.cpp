// Seeds: reading and checking, merging into a new or a used database; the stored form of
// IDs and the upgrade of a database that kept them in the clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "reference_service/admin_commands.h"
#include "reference_service/credential_hash.h"
#include "reference_service/seed_loader.h"
#include "reference_service/site_rules.h"
#include "reference_service/sqlite_handle.h"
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
  EXPECT_EQ(seed.accounts[0].own.browserDescriptionItems, expected);
}

TEST(Seed, ErrorsNameTheEntryAndTheFault) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {"{", "not valid JSON"},
      {"[]", "top level"},
      {R"J({"accounts": [{"email": "a@b.test"}]})J", "accounts[0].id"},
      {R"J({"accounts": [{"email": "a@b.test", "id": ""}]})J", "accounts[0]: email and id"},
      {R"J({"accounts": [{"email": "a@b.test", "id": "A"}, {"email": "A@B.test", "id": "B"}]})J",
       "accounts[1].email: accounts[0] has the same e-mail"},
      {R"J({"accounts": [{"email": "a@b.test", "id": "A", "account_id": "x"},
                         {"email": "c@d.test", "id": "C", "account_id": "x"}]})J",
       "accounts[1].account_id: accounts[0] has the same account id"},
      {R"J({"site_rules": [{"site_type": "book", "site_name": "S", "pattern": "s/(x)"}]})J", "site_rules[0]: site type"},
      {R"J({"site_rules": [{"site_type": "media", "site_name": "S", "pattern": "s/(?=x)(y)"}]})J",
       "site_rules[0]: pattern does not compile"},
      {R"J({"site_rules": [{"site_type": "media", "site_name": "S", "pattern": "((a{1000}){1000}){1000}(b)"}]})J",
       "site_rules[0]: pattern does not compile"},
      {R"J({"accounts": [{"email": "a", "id": "b", "site_rules": [
          {"site_type": "media", "site_name": "S", "pattern": "s/x"}]}]})J", "accounts[0].site_rules[0]: pattern has no"},
      {R"J({"accounts": [{"email": "a", "id": "b", "browser_descriptions": [
          {"title_suffix": "x", "steps": [{"scope": 4}]}]}]})J", "accounts[0].browser_descriptions[0].steps[0]"},
      {R"J({"supported_sites": "a.test/"})J", "supported_sites: must be an array"},
      {R"J({"current_version": 121})J", "current_version"},
  };
  for (const auto& c : cases) {
    try {
      ParseSeed(c.json);
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const SeedError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// One item of an account, as the seed writes it; `member` is the rest of the item.
std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

std::string SeedWithItem(const std::string& member) {
  return R"J({"accounts": [{"email": "a@b.test", "id": "A", "items": [
      {"site_type": "media", "site_name": "S", "site_item_id": "1")J" +
         (member.empty() ? std::string() : ", " + member) + "}]}]}";
}

TEST(Seed, ItemTimesAndMetadataMustBeWhatTheClientReads) {
  const struct {
    std::string member;
    const char* message;  // empty: accepted
  } cases[] = {
      {R"("added_utc": 1)", ""},
      {R"("added_utc": 2147483647)", ""},
      {R"("added_utc": 0)", "added_utc: must be a whole number from 1 to 2147483647"},
      {R"("added_utc": 2147483648)", "added_utc: must be"},
      {R"("added_utc": 18446744073709551615)", "added_utc: must be"},
      {R"("added_utc": -5)", "added_utc: must be"},
      {R"("added_utc": "5")", "added_utc: must be"},
      {R"("added_utc": 5.5)", "added_utc: must be"},
      {R"("metadata": "")", ""},
      {R"("metadata": {"mediaFolder": "IN_COLLECTION", "mediaDownloading": true, "year": "2020"})", ""},
      {R"("metadata": "{\"mediaProgress\":\"STARTED\",\"title\":\"T\"}")", ""},
      {R"("metadata": {"mediaDownloading": "true"})", "metadata: mediaDownloading must be true or false"},
      {R"("metadata": {"year": 2020})", "metadata: year must be a text"},
      {R"("metadata": {"mediafolder": "IN_COLLECTION"})", "metadata: unknown key \"mediafolder\""},
      {R"("metadata": {"mediaFolder": "SHELF"})", "metadata: mediaFolder must be"},
      {R"("metadata": {"mediaProgress": "DONE"})", "metadata: mediaProgress must be"},
      {R"("metadata": {"title": {"nested": [[[]]]}})", "metadata: title must be a text"},
      {R"("metadata": "{\"title\":")", "metadata: is not valid JSON"},
      {R"("metadata": "[\"IN_COLLECTION\"]")", "metadata: must be a JSON object"},
      {R"("metadata": "null")", "metadata: must be a JSON object"},
      {R"("metadata": 5)", "metadata: must be a text or an object"},
      // Within what the service takes back from the program.
      {R"("metadata": {"title": ")" + std::string(3072 - 12, 't') + R"("})", ""},
      {R"("metadata": {"title": ")" + std::string(3073 - 12, 't') + R"("})", "metadata: may take at most 3072 bytes"},
      // ... also percent-encoded, as the program sends it: "é" takes 2 bytes, 6 encoded.
      {R"("metadata": {"title": ")" + Repeated("\u00e9", 1000) + R"("})", ""},
      {R"("metadata": {"title": ")" + Repeated("\u00e9", 1030) + R"("})",
       "metadata: may take at most 6144 bytes percent-encoded"},
  };
  for (const auto& c : cases) {
    try {
      ParseSeed(SeedWithItem(c.member));
      EXPECT_STREQ(c.message, "") << c.member;
    } catch (const SeedError& error) {
      EXPECT_NE(std::string(error.what()).find(std::string("accounts[0].items[0].") + c.message), std::string::npos)
          << c.member << ": " << error.what();
      EXPECT_STRNE(c.message, "") << c.member << ": " << error.what();
    }
  }
}

TEST(Seed, TheShippedDemoSeedLoadsAndItsRulesReadAddressesWithAndWithoutScheme) {
  Storage storage(":memory:");
  storage.MergeSeed(refsvc::LoadSeedFile(QUILLORY_DEMO_SEED), 1);
  const auto accountId = storage.FindAccountId("demo@quillory.test", "DEMO1234");
  ASSERT_TRUE(accountId);
  const auto rules = storage.SiteRules(*accountId);
  EXPECT_EQ(rules.size(), 4u);
  for (const char* address : {"https://media.example.test/item/m-1001", "media.example.test/item/m-1001",
                              "http://media.example.test/item/m-1001?x=1"}) {
    const auto page = refsvc::MatchSiteRules(rules, address);
    ASSERT_TRUE(page) << address;
    EXPECT_EQ(page->siteItemId, "m-1001") << address;
  }
  EXPECT_FALSE(refsvc::MatchSiteRules(rules, "elsewhere.test/?media.example.test/item/m-1001"));
  const auto browsers = storage.BrowserDescriptionItems(*accountId);
  ASSERT_FALSE(browsers.empty());
  EXPECT_EQ(browsers.back(), "STOP");
  EXPECT_NE(std::find(browsers.begin(), browsers.end(), " Alt0151 Mozilla Firefox"), browsers.end());
}

constexpr char kFirstSeed[] = R"J({
  "current_version": "1.21.0",
  "supported_sites": ["shared.test/"],
  "site_rules": [{"site_type": "store", "site_name": "Shared", "pattern": "shared\\.test/([0-9]+)"}],
  "accounts": [
    {"email": "a@b.test", "id": "A", "account_id": "acc-a",
     "items": [{"site_type": "store", "site_name": "Shared", "site_item_id": "1", "added_utc": 100}]},
    {"email": "c@d.test", "id": "C", "account_id": "acc-c", "supported_sites": [],
     "site_rules": [{"site_type": "media", "site_name": "Own", "pattern": "own\\.test/([0-9]+)"}]}
  ]})J";

TEST(Storage, TopLevelListsServeEveryAccountWithoutItsOwn) {
  Storage storage(":memory:");
  storage.MergeSeed(ParseSeed(kFirstSeed), 1);
  EXPECT_EQ(storage.SupportedSites("acc-a"), std::vector<std::string>{"shared.test/"});
  ASSERT_EQ(storage.SiteRules("acc-a").size(), 1u);
  EXPECT_EQ(storage.SiteRules("acc-a")[0].siteName, "Shared");
  EXPECT_TRUE(storage.SupportedSites("acc-c").empty());  // its own list, empty
  ASSERT_EQ(storage.SiteRules("acc-c").size(), 1u);
  EXPECT_EQ(storage.SiteRules("acc-c")[0].siteName, "Own");
  // An account added later by the operator sees the shared lists.
  ASSERT_TRUE(storage.AddAccount("new@b.test", "N"));
  const auto added = storage.FindAccountId("new@b.test", "n");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->size(), 32u);
  EXPECT_EQ(storage.SupportedSites(*added), std::vector<std::string>{"shared.test/"});
  EXPECT_TRUE(storage.SupportedSites("").empty());  // the shared list is no account's
}

TEST(Storage, ASeedForAUsedDatabaseIsMergedKeepingIdsAndItems) {
  Storage storage(":memory:");
  storage.MergeSeed(ParseSeed(kFirstSeed), 1);
  const std::string added = storage.InsertItem("acc-a", "store", "Shared", "2", 200);
  storage.UpdateItemMetadata(storage.FindItem("acc-a", "Shared", "1")->itemId, "{\"changed\":1}");

  const auto summary = storage.MergeSeed(ParseSeed(R"J({
    "current_version": "1.22.0",
    "site_rules": [{"site_type": "store", "site_name": "Shared2", "pattern": "shared2\\.test/([0-9]+)"}],
    "accounts": [
      {"email": "A@B.test", "id": "CHANGED",
       "items": [{"site_type": "store", "site_name": "Shared", "site_item_id": "1", "added_utc": 999},
                 {"site_type": "store", "site_name": "Shared", "site_item_id": "3", "added_utc": 300}]},
      {"email": "c@d.test", "id": "C"},
      {"email": "e@f.test", "id": "E", "account_id": "acc-e"}
    ]})J"), 5);
  EXPECT_EQ(summary.accountsAdded, 1);
  EXPECT_EQ(summary.accountsUpdated, 2);
  EXPECT_EQ(summary.itemsAdded, 1);

  // The stored version stays: the seed only gives a database its first one.
  EXPECT_EQ(storage.Setting("current_version"), "1.21.0");
  // a@b.test keeps its ID and account id; its items stay as the user left them.
  EXPECT_EQ(storage.FindAccountId("a@b.test", "A"), "acc-a");
  EXPECT_FALSE(storage.FindAccountId("a@b.test", "CHANGED"));
  EXPECT_EQ(storage.FindItem("acc-a", "Shared", "1")->metadata, "{\"changed\":1}");
  EXPECT_EQ(storage.FindItem("acc-a", "Shared", "1")->addedUtc, 100);
  EXPECT_EQ(storage.FindItem(added)->siteItemId, "2");
  EXPECT_EQ(storage.FindItem("acc-a", "Shared", "3")->addedUtc, 300);
  // Lists the seed names replace the stored ones; those it leaves out stay.
  EXPECT_EQ(storage.SiteRules("acc-a")[0].siteName, "Shared2");
  EXPECT_EQ(storage.SupportedSites("acc-a"), std::vector<std::string>{"shared.test/"});
  // c@d.test names no lists of its own this time: it takes the shared ones.
  EXPECT_EQ(storage.SiteRules("acc-c")[0].siteName, "Shared2");
  EXPECT_EQ(storage.SupportedSites("acc-c"), std::vector<std::string>{"shared.test/"});
  EXPECT_EQ(storage.FindAccountId("e@f.test", "E"), "acc-e");

  // What the operator's set-current-version stores outlives a restart with the seed.
  storage.SetSetting("current_version", "2.0.0");
  storage.MergeSeed(ParseSeed(kFirstSeed), 6);
  EXPECT_EQ(storage.Setting("current_version"), "2.0.0");
}

TEST(Storage, AMergeThatClashesChangesNothingAndNamesTheEntry) {
  Storage storage(":memory:");
  storage.MergeSeed(ParseSeed(kFirstSeed), 1);
  const struct {
    const char* seed;
    const char* message;
  } cases[] = {
      {R"J({"current_version": "9", "accounts": [{"email": "new@b.test", "id": "N"},
           {"email": "a@b.test", "id": "A", "account_id": "other"}]})J",
       "accounts[1].account_id: the stored account of a@b.test has another account id"},
      {R"J({"current_version": "9", "accounts": [{"email": "new@b.test", "id": "N", "account_id": "acc-c"}]})J",
       "accounts[0].account_id: another account already has this account id"},
  };
  for (const auto& c : cases) {
    try {
      storage.MergeSeed(ParseSeed(c.seed), 1);
      ADD_FAILURE() << "merged: " << c.seed;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_FALSE(storage.FindAccountId("new@b.test", "N"));
    EXPECT_EQ(storage.Setting("current_version"), "1.21.0");
  }
}

TEST(Storage, IdsAreStoredOnlyAsSaltedSlowHashes) {
  refsvc_test::TempDir dir;
  const std::string path = dir.File("data.sqlite3").string();
  {
    Storage storage(path);
    storage.MergeSeed(ParseSeed(R"J({"accounts": [{"email": "a@b.test", "id": "SECRETID1"},
                                                  {"email": "c@d.test", "id": "SECRETID1"}]})J"),
                      1);
    ASSERT_TRUE(storage.AddAccount("e@f.test", "SECRETID2"));
    ASSERT_TRUE(storage.ResetId("c@d.test", "secretid3"));
    EXPECT_TRUE(storage.FindAccountId("C@D.TEST", "SECRETID3"));
    EXPECT_FALSE(storage.FindAccountId("c@d.test", "SECRETID1"));
    EXPECT_FALSE(storage.FindAccountId("nobody@d.test", "SECRETID1"));
    EXPECT_FALSE(storage.AddAccount("E@F.test", "OTHER"));
    EXPECT_FALSE(storage.ResetId("nobody@d.test", "X"));
  }
  refsvc::SqliteConnection db(path);
  refsvc::SqliteStatement rows(db, "SELECT id_hash FROM accounts ORDER BY email");
  std::vector<std::string> hashes;
  while (rows.Step()) hashes.push_back(rows.Text(0));
  ASSERT_EQ(hashes.size(), 3u);
  for (const std::string& hash : hashes) EXPECT_EQ(hash.rfind("$sealed-v1$", 0), 0u) << hash;
  EXPECT_NE(hashes[0], hashes[1]);  // salted
  for (const char* file : {"data.sqlite3", "data.sqlite3-wal"}) {
    const std::string bytes = refsvc_test::ReadFile(dir.File(file));
    for (const char* id : {"SECRETID", "secretid"}) EXPECT_EQ(bytes.find(id), std::string::npos) << file;
  }
}

// The first schema, which kept IDs in the clear.
constexpr char kClearIdSchema[] = R"sql(
      CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
      CREATE TABLE accounts (account_id TEXT PRIMARY KEY, email TEXT NOT NULL, reg_id TEXT NOT NULL,
                             UNIQUE (email, reg_id));
      CREATE TABLE supported_sites (account_id TEXT NOT NULL REFERENCES accounts ON DELETE CASCADE,
                                    position INTEGER NOT NULL, pattern TEXT NOT NULL, PRIMARY KEY (account_id, position));
      CREATE TABLE browser_description_items (account_id TEXT NOT NULL REFERENCES accounts ON DELETE CASCADE,
                                              position INTEGER NOT NULL, item TEXT NOT NULL,
                                              PRIMARY KEY (account_id, position));
      CREATE TABLE site_rules (account_id TEXT NOT NULL REFERENCES accounts ON DELETE CASCADE,
                               position INTEGER NOT NULL, site_type TEXT NOT NULL, site_name TEXT NOT NULL,
                               pattern TEXT NOT NULL, PRIMARY KEY (account_id, position));
      CREATE TABLE items (item_id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts ON DELETE CASCADE,
                          site_type TEXT NOT NULL, site_name TEXT NOT NULL, site_item_id TEXT NOT NULL,
                          added_utc INTEGER NOT NULL, metadata TEXT NOT NULL DEFAULT '',
                          UNIQUE (account_id, site_name, site_item_id));
      CREATE TABLE remote_log (entry INTEGER PRIMARY KEY, received_utc INTEGER NOT NULL, app_name TEXT NOT NULL,
                               severity TEXT NOT NULL, message TEXT NOT NULL, app_version TEXT NOT NULL);
      CREATE TABLE installation_reports (report INTEGER PRIMARY KEY, received_utc INTEGER NOT NULL,
                                         remote_address TEXT NOT NULL, parameters TEXT NOT NULL);
      PRAGMA user_version = 1;
)sql";

// Every byte of the database and of any file SQLite keeps beside it.
std::string DatabaseBytes(const std::string& path) {
  std::string bytes;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) bytes += refsvc_test::ReadFile(path + suffix);
  return bytes;
}

// A database of the first schema with two accounts and their lists, and the clear IDs of
// accounts deleted long ago still in its free space.
void WriteClearIdDatabase(const std::string& path) {
  refsvc::SqliteConnection db(path);
  db.Execute(kClearIdSchema);
  // As SQLite leaves deleted content by default (Debian's build zeroes it).
  db.Execute("PRAGMA secure_delete = OFF");
  db.Execute(R"sql(
    INSERT INTO accounts VALUES ('acc-a', 'A@B.test', 'OLDID1'), ('acc-b', 'b@b.test', 'OLDID2');
    INSERT INTO supported_sites VALUES ('acc-a', 0, 'a.test/'), ('acc-b', 0, 'b.test/');
    INSERT INTO site_rules VALUES ('acc-a', 0, 'store', 'A', 'a\.test/([0-9]+)');
    INSERT INTO browser_description_items VALUES ('acc-b', 0, ' - B'), ('acc-b', 1, 'STOP');
    INSERT INTO items VALUES ('item-1', 'acc-a', 'store', 'A', '7', 123, '{}');
    -- Accounts deleted long ago: their IDs fill whole pages that are now free, and
    -- free space inside a page that is still used.
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
      INSERT INTO accounts SELECT 'gone-' || i, 'gone' || i || '@b.test', 'OLDID-GONE-' || printf('%0200d', i) FROM n;
    DELETE FROM accounts WHERE account_id LIKE 'gone-%';
  )sql");
}

TEST(Storage, ADatabaseWithIdsInTheClearIsUpgradedInPlaceLeavingNoIdInTheFile) {
  refsvc_test::TempDir dir;
  const std::string path = dir.File("old.sqlite3").string();
  WriteClearIdDatabase(path);
  ASSERT_NE(DatabaseBytes(path).find("OLDID-GONE-"), std::string::npos);  // the fixture shows the fault
  ASSERT_NE(DatabaseBytes(path).find("item-1"), std::string::npos);
  {
    Storage storage(path);
    // Neither IDs nor the tokens that grant access (account ids, item ids) are left.
    for (const char* secret : {"OLDID", "acc-a", "acc-b", "gone-", "item-1"}) {
      EXPECT_EQ(DatabaseBytes(path).find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(storage.FindAccountId("a@b.test", "oldid1"), "acc-a");
    EXPECT_EQ(storage.FindAccountId("b@b.test", "OLDID2"), "acc-b");
    EXPECT_FALSE(storage.FindAccountId("b@b.test", "OLDID1"));
    EXPECT_EQ(storage.SupportedSites("acc-a"), std::vector<std::string>{"a.test/"});
    EXPECT_EQ(storage.SupportedSites("acc-b"), std::vector<std::string>{"b.test/"});
    EXPECT_EQ(storage.SiteRules("acc-a").size(), 1u);
    EXPECT_TRUE(storage.SiteRules("acc-b").empty());
    EXPECT_EQ(storage.BrowserDescriptionItems("acc-b"), (std::vector<std::string>{" - B", "STOP"}));
    EXPECT_EQ(storage.FindItem("item-1")->addedUtc, 123);
  }
  Storage reopened(path);  // opens as it is now, without a second upgrade
  EXPECT_EQ(reopened.FindAccountId("a@b.test", "OLDID1"), "acc-a");
  EXPECT_EQ(DatabaseBytes(path).find("OLDID"), std::string::npos);
}

// The second schema: IDs hashed, account ids and item ids in the clear.
constexpr char kClearTokenSchema[] = R"sql(
      CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
      CREATE TABLE accounts (account_id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, id_hash TEXT NOT NULL,
                             own_supported_sites INTEGER NOT NULL DEFAULT 0,
                             own_browser_descriptions INTEGER NOT NULL DEFAULT 0,
                             own_site_rules INTEGER NOT NULL DEFAULT 0);
      CREATE TABLE supported_sites (owner TEXT NOT NULL, position INTEGER NOT NULL, pattern TEXT NOT NULL,
                                    PRIMARY KEY (owner, position));
      CREATE TABLE browser_description_items (owner TEXT NOT NULL, position INTEGER NOT NULL, item TEXT NOT NULL,
                                              PRIMARY KEY (owner, position));
      CREATE TABLE site_rules (owner TEXT NOT NULL, position INTEGER NOT NULL, site_type TEXT NOT NULL,
                               site_name TEXT NOT NULL, pattern TEXT NOT NULL, PRIMARY KEY (owner, position));
      CREATE TABLE items (item_id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts ON DELETE CASCADE,
                          site_type TEXT NOT NULL, site_name TEXT NOT NULL, site_item_id TEXT NOT NULL,
                          added_utc INTEGER NOT NULL, metadata TEXT NOT NULL DEFAULT '',
                          UNIQUE (account_id, site_name, site_item_id));
      CREATE TABLE remote_log (entry INTEGER PRIMARY KEY, received_utc INTEGER NOT NULL, app_name TEXT NOT NULL,
                               severity TEXT NOT NULL, message TEXT NOT NULL, app_version TEXT NOT NULL);
      CREATE TABLE installation_reports (report INTEGER PRIMARY KEY, received_utc INTEGER NOT NULL,
                                         remote_address TEXT NOT NULL, parameters TEXT NOT NULL);
      PRAGMA user_version = 2;
)sql";

// A database of the second schema: one account with its own list and an item, and item
// ids deleted long ago still in its free space.
void WriteClearTokenDatabase(const std::string& path) {
  refsvc::SqliteConnection db(path);
  db.Execute(kClearTokenSchema);
  db.Execute("PRAGMA secure_delete = OFF");
  refsvc::SqliteStatement(db, "INSERT INTO accounts VALUES ('token-acc-a', 'a@b.test', ?1, 1, 0, 0)")
      .Bind(1, refsvc::HashId("IDA")).Run();
  db.Execute(R"sql(
    INSERT INTO supported_sites VALUES ('token-acc-a', 0, 'own.test/'), ('', 0, 'shared.test/');
    INSERT INTO items VALUES ('token-item-1', 'token-acc-a', 'store', 'Shop', '7', 123, '{}');
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
      INSERT INTO items SELECT 'token-gone-' || printf('%0200d', i), 'token-acc-a', 'store', 'Gone', i, 1, '' FROM n;
    DELETE FROM items WHERE site_name = 'Gone';
  )sql");
}

TEST(Storage, ADatabaseWithTokensInTheClearIsUpgradedLeavingNoneInTheFile) {
  refsvc_test::TempDir dir;
  const std::string path = dir.File("second.sqlite3").string();
  WriteClearTokenDatabase(path);
  ASSERT_NE(DatabaseBytes(path).find("token-gone-"), std::string::npos);  // the fixture shows the fault
  Storage storage(path);
  EXPECT_EQ(DatabaseBytes(path).find("token-"), std::string::npos);
  // Until the account signs in again, its account id and item ids work as they did.
  EXPECT_EQ(storage.SupportedSites("token-acc-a"), std::vector<std::string>{"own.test/"});
  EXPECT_EQ(storage.FindItem("token-acc-a", "Shop", "7")->itemId, "token-item-1");
  EXPECT_EQ(storage.FindItem("token-item-1")->addedUtc, 123);
  // The old record cannot give the account id back: the sign-in gives a new one, and
  // the items new item ids; the old ones stop working.
  const auto renewed = storage.FindAccountId("a@b.test", "IDA");
  ASSERT_TRUE(renewed);
  EXPECT_NE(*renewed, "token-acc-a");
  EXPECT_FALSE(storage.AccountExists("token-acc-a"));
  EXPECT_FALSE(storage.FindItem("token-item-1"));
  EXPECT_EQ(storage.SupportedSites(*renewed), std::vector<std::string>{"own.test/"});
  const auto item = storage.FindItem(*renewed, "Shop", "7");
  ASSERT_TRUE(item);
  EXPECT_EQ(storage.FindItem(item->itemId)->addedUtc, 123);
  EXPECT_EQ(storage.FindAccountId("a@b.test", "IDA"), renewed);  // once only
  EXPECT_FALSE(storage.FindAccountId("a@b.test", "IDB"));
}

TEST(Storage, SignInsSideBySideRenewAnOldAccountOnceAndGetTheSameAccountId) {
  refsvc_test::TempDir dir;
  const std::string path = dir.File("second.sqlite3").string();
  WriteClearTokenDatabase(path);
  Storage storage(path);
  std::optional<std::string> first;
  std::optional<std::string> second;
  std::thread other([&] { second = storage.FindAccountId("a@b.test", "IDA"); });
  first = storage.FindAccountId("a@b.test", "IDA");
  other.join();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(storage.AccountExists(*first));
  EXPECT_TRUE(storage.FindItem(*first, "Shop", "7"));
}

TEST(Storage, ACopyOfTheDatabaseHoldsNoTokenInTheClear) {
  refsvc_test::TempDir dir;
  const std::string path = dir.File("data.sqlite3").string();
  Storage storage(path);
  storage.MergeSeed(ParseSeed(R"J({"accounts": [{"email": "a@b.test", "id": "IDA", "account_id": "seeded-account",
                                                 "items": [{"site_type": "store", "site_name": "Shop",
                                                            "site_item_id": "shop-item-7"}]}]})J"),
                    1);
  ASSERT_TRUE(storage.AddAccount("c@d.test", "IDC"));
  const std::string added = *storage.FindAccountId("c@d.test", "IDC");
  std::vector<std::string> tokens = {"seeded-account", added,
                                     storage.InsertItem(added, "media", "Films", "film-item-1", 5),
                                     storage.FindItem("seeded-account", "Shop", "shop-item-7")->itemId};
  const std::string bytes = DatabaseBytes(path);
  ASSERT_NE(bytes.find("shop-item-7"), std::string::npos);  // the scan finds what is stored in the clear
  for (const std::string& token : tokens) {
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(bytes.find(token), std::string::npos) << token;
  }
}

TEST(Storage, AnUpgradeWhoseRewriteWasHeldUpFinishesItAtTheNextStart) {
  refsvc_test::TempDir dir;
  const std::string path = dir.File("old.sqlite3").string();
  WriteClearIdDatabase(path);
  std::string message;
  {
    // Another program reading the file keeps the checkpoint from moving the log into it.
    refsvc::SqliteConnection reader(path);
    reader.Execute("PRAGMA journal_mode = WAL");
    reader.Execute("BEGIN; SELECT count(*) FROM accounts;");
    try {
      Storage storage(path);
    } catch (const std::runtime_error& error) {
      message = error.what();
    }
  }
  EXPECT_NE(message.find("another program"), std::string::npos) << message;
  Storage reopened(path);
  EXPECT_EQ(DatabaseBytes(path).find("OLDID"), std::string::npos);
  EXPECT_EQ(reopened.FindAccountId("a@b.test", "OLDID1"), "acc-a");
  EXPECT_EQ(reopened.FindItem("item-1")->addedUtc, 123);
}

TEST(Storage, AnUpgradeMeetingAccountsThatShareAnEmailAddressKeepsThemAllAndNamesTheWayOut) {
  refsvc_test::TempDir dir;
  const std::string path = dir.File("old.sqlite3").string();
  {
    refsvc::SqliteConnection db(path);
    db.Execute(kClearIdSchema);
    db.Execute(R"sql(
      INSERT INTO accounts VALUES ('acc-1', 'dup@b.test', 'ID1'), ('acc-2', 'DUP@b.test', 'ID2'),
                                  ('acc-3', 'dup@b.test', 'ID3'), ('acc-4', 'solo@b.test', 'ID4');
      INSERT INTO items VALUES ('item-2', 'acc-2', 'store', 'A', '7', 123, '{}');
    )sql");
  }
  std::string message;
  try {
    Storage storage(path);
  } catch (const std::runtime_error& error) {
    message = error.what();
  }
  // Rows by number: account ids grant access and are never printed.
  for (const std::string& named : {std::string("dup@b.test: rows 1 2 3"), std::string("set-email --db"),
                                   "'" + path + "'", std::string("--row ROW")}) {
    EXPECT_NE(message.find(named), std::string::npos) << named << " in: " << message;
  }
  EXPECT_EQ(message.find("acc-"), std::string::npos) << message;
  EXPECT_EQ(message.find("solo"), std::string::npos) << message;
  EXPECT_EQ(message.find("remove"), std::string::npos) << message;
  EXPECT_EQ(message.find("delete"), std::string::npos) << message;

  // Nothing was changed: the operator's command works on the old file as it is.
  std::ostringstream out, err;
  std::istringstream in;
  EXPECT_EQ(refsvc::RunAdminCommand({"set-email", "--db", path, "--row", "2", "--email", "solo@B.test"}, in, out, err),
            1);  // taken
  EXPECT_NE(err.str().find("already"), std::string::npos) << err.str();
  for (const char* row : {"9", "0", "2x"}) {
    EXPECT_EQ(refsvc::RunAdminCommand({"set-email", "--db", path, "--row", row, "--email", "x@b.test"}, in, out, err),
              1) << row;
  }
  for (const auto& [row, email] : {std::pair<const char*, const char*>{"2", "two@b.test"},
                                   std::pair<const char*, const char*>{"3", "Three@b.test"}}) {
    EXPECT_EQ(refsvc::RunAdminCommand({"set-email", "--db", path, "--row", row, "--email", email}, in, out, err), 0)
        << err.str();
  }
  Storage storage(path);
  EXPECT_EQ(storage.FindAccountId("dup@b.test", "ID1"), "acc-1");
  EXPECT_EQ(storage.FindAccountId("two@b.test", "ID2"), "acc-2");
  EXPECT_EQ(storage.FindAccountId("three@b.test", "ID3"), "acc-3");
  ASSERT_TRUE(storage.FindItem("item-2"));
  EXPECT_EQ(storage.ItemsOf("acc-2").at(0).itemId, "item-2");
}

TEST(Storage, ItemsSurviveReopeningTheDatabaseFile) {
  refsvc_test::TempDir dir;
  const std::string path = dir.File("data.sqlite3").string();
  std::string itemId;
  std::string accountId;
  {
    Storage storage(path);
    storage.MergeSeed(ParseSeed(R"J({"accounts": [{"email": "a@b.test", "id": "A"}]})J"), 1);
    accountId = *storage.FindAccountId("a@b.test", "A");
    itemId = storage.InsertItem(accountId, "store", "Shop", "42", 1234);
    storage.UpdateItemMetadata(itemId, "{\"k\":\"v\"}");
  }
  Storage reopened(path);
  const auto item = reopened.FindItem(itemId);
  ASSERT_TRUE(item);
  EXPECT_EQ(reopened.FindItem(accountId, "Shop", "42")->itemId, itemId);
  EXPECT_EQ(item->addedUtc, 1234);
  EXPECT_EQ(item->metadata, "{\"k\":\"v\"}");
}

}  // namespace
