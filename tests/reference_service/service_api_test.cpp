// The service methods over HTTP, as the client sends them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <ctime>
#include <regex>
#include <string>

#include "reference_service/base64.h"
#include "reference_service/credential_hash.h"
#include "reference_service/request_journal.h"
#include "reference_service/sqlite_handle.h"
#include "reference_service/storage.h"
#include "test_service.h"

namespace {

using refsvc::EncodeBase64;
using refsvc_test::kAlice;
using refsvc_test::kBob;
using refsvc_test::PercentEncode;
using refsvc_test::Query;
using refsvc_test::ServiceTest;

using ApiTest = ServiceTest;

std::string ParseSite(ApiTest& test, const std::string& accountId, const std::string& address) {
  return test.Api({{"method", "parse_site_information"}, {"account_id", accountId},
                   {"url", EncodeBase64(address)}, {"app_version", "1.21.0"}});
}

TEST_F(ApiTest, AccountLookupMatchesEmailWithoutCaseAndAnswersThePlainId) {
  const struct {
    std::string email, id, answer;
  } cases[] = {
      {"alice@example.test", "ALICE1", kAlice},
      {"Alice@Example.TEST", "alice1", kAlice},  // as the client's boxes may case them
      {"alice@example.test", "BOB2", ""},
      {"nobody@example.test", "ALICE1", ""},
      {"alice@example.test", "", ""},
      {"", "ALICE1", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Body("/access/api/web-account.php" + Query({{"method", "get_account_id"}, {"reg_email", c.email},
                                                          {"reg_id", c.id}, {"app_version", "1.21.0"}})),
              c.answer)
        << c.email << " " << c.id;
  }
}

TEST_F(ApiTest, ListsAreTheAccountsOwnInTheFormTheClientReads) {
  EXPECT_EQ(Api({{"method", "get_supported_sites"}, {"account_id", kAlice}, {"app_version", "1.21.0"}}),
            R"(["films.test/","shop.test/"])");
  EXPECT_EQ(Api({{"method", "get_supported_sites"}, {"account_id", kBob}}), R"(["people.test/"])");
  EXPECT_EQ(Api({{"method", "get_ui_automation_data_browser_url"}, {"account_id", kAlice}}),
            R"([" Alt0151 Browser","4","50004","Address","0","STOP"])");
  EXPECT_EQ(Api({{"method", "get_ui_automation_data_browser_url"}, {"account_id", kBob}}), "[]");
  for (const char* account : {"nobody", ""}) {
    EXPECT_EQ(Api({{"method", "get_supported_sites"}, {"account_id", account}}), "[]");
    EXPECT_EQ(Api({{"method", "get_ui_automation_data_browser_url"}, {"account_id", account}}), "[]");
  }
}

TEST_F(ApiTest, PageIdentificationDecodesTheAddressAndAppliesTheAccountsRules) {
  const struct {
    std::string account, address, answer;
  } cases[] = {
      {kAlice, "https://films.test/title/dune-2?ref=x",
       R"({"site_type":"media","site_name":"Films","site_item_id":"dune-2","added_utc":"0"})"},
      {kAlice, "http://shop.test/p/42", R"({"site_type":"store","site_name":"Shop","site_item_id":"42","added_utc":"0"})"},
      {kAlice, "https://shop.test/p/4", R"({"site_type":"store","site_name":"Shop","site_item_id":"4","added_utc":"0"})"},
      {kAlice, "https://other.test/?u=films.test/title/x", "not_supported"},
      {kAlice, "https://people.test/u/ann", "not_supported"},  // bob's rule, not alice's
      {kBob, "https://people.test/u/ann",
       R"({"site_type":"profile","site_name":"People","site_item_id":"ann","added_utc":"0"})"},
      {kBob, "https://films.test/title/dune", "not_supported"},
      {"nobody", "https://films.test/title/dune", "not_supported"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSite(*this, c.account, c.address), c.answer) << c.address;
}

TEST_F(ApiTest, PageIdentificationOfAnEmptyAccountOrAddressIsNotSupported) {
  // Both are sent by a client that is not signed in or has no page: well-formed, nothing known.
  EXPECT_EQ(ParseSite(*this, "", "https://films.test/title/dune"), "not_supported");
  EXPECT_EQ(Api({{"method", "parse_site_information"}, {"account_id", kAlice}, {"url", ""}}), "not_supported");
}

TEST_F(ApiTest, Base64SentWithoutPercentEncodingIsStillRead) {
  // "+", "/" and "=" left raw in the query: the "+" arrives as a blank.
  const std::string address = "https://films.test/title/abc?ref=~~~";
  const std::string base64 = EncodeBase64(address);
  ASSERT_NE(base64.find('+'), std::string::npos);
  EXPECT_EQ(Body("/access/api/quillory.php?method=parse_site_information&account_id=alice-account&url=" + base64),
            R"({"site_type":"media","site_name":"Films","site_item_id":"abc","added_utc":"0"})");
}

TEST_F(ApiTest, ItemLifecycleFromInsertionToDeletion) {
  const auto before = static_cast<long long>(std::time(nullptr));
  const std::string itemId = Api({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "media"},
                                  {"site_name", "Films"}, {"site_item_id", "dune-2"}, {"app_version", "1.21.0"}});
  const auto after = static_cast<long long>(std::time(nullptr));
  EXPECT_TRUE(std::regex_match(itemId, std::regex("[0-9a-f]{32}"))) << itemId;

  // Inserting it again gives the same item.
  EXPECT_EQ(Api({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "media"}, {"site_name", "Films"},
                 {"site_item_id", "dune-2"}}),
            itemId);
  EXPECT_EQ(Api({{"method", "get_item_id"}, {"account_id", kAlice}, {"site_name", "Films"}, {"site_item_id", "dune-2"}}),
            itemId);

  const auto item = Data().FindItem(itemId);
  ASSERT_TRUE(item);
  EXPECT_GE(item->addedUtc, before);
  EXPECT_LE(item->addedUtc, after);
  const std::string added = std::to_string(item->addedUtc);
  EXPECT_EQ(ParseSite(*this, kAlice, "https://films.test/title/dune-2"),
            R"({"site_type":"media","site_name":"Films","site_item_id":"dune-2","added_utc":")" + added + R"("})");
  EXPECT_EQ(Api({{"method", "get_item"}, {"item_id", itemId}, {"app_version", "1.21.0"}}),
            R"({"site_type":"media","site_name":"Films","site_item_id":"dune-2","added_utc":")" + added +
                R"(","metadata":""})");

  // Metadata is kept byte for byte, whatever it holds.
  const std::string metadata =
      R"({"mediaType":"","mediaFolder":"IN_COLLECTION","mediaProgress":"","mediaDownloading":false,)"
      R"("title":"A \"B\" \\ C & D | E+F","author":"Zoë","year":"","genre":"","rating":""})";
  EXPECT_EQ(Api({{"method", "update_item_metadata"}, {"item_id", itemId}, {"metadata", metadata},
                 {"app_version", "1.21.0"}}),
            "ok");
  EXPECT_EQ(Data().FindItem(itemId)->metadata, metadata);
  const std::string answer = Api({{"method", "get_item"}, {"item_id", itemId}});
  EXPECT_EQ(nlohmann::json::parse(answer).at("metadata").get<std::string>(), metadata);

  EXPECT_EQ(Api({{"method", "delete_item"}, {"item_id", itemId}, {"app_version", "1.21.0"}}), "ok");
  EXPECT_EQ(Api({{"method", "get_item"}, {"item_id", itemId}}), "");
  EXPECT_EQ(Api({{"method", "get_item_id"}, {"account_id", kAlice}, {"site_name", "Films"}, {"site_item_id", "dune-2"}}),
            "");
  EXPECT_EQ(ParseSite(*this, kAlice, "https://films.test/title/dune-2"),
            R"({"site_type":"media","site_name":"Films","site_item_id":"dune-2","added_utc":"0"})");
  EXPECT_EQ(Api({{"method", "delete_item"}, {"item_id", itemId}}), "");
}

TEST_F(ApiTest, AnAccountSeesNothingOfAnotherAccountsItems) {
  const std::string alices = Api({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "store"},
                                  {"site_name", "Shop"}, {"site_item_id", "42"}});
  ASSERT_FALSE(alices.empty());
  EXPECT_EQ(Api({{"method", "get_item_id"}, {"account_id", kBob}, {"site_name", "Shop"}, {"site_item_id", "42"}}), "");
  // Bob's own item with the same site and site item id is a different item.
  const std::string bobs = Api({{"method", "insert_item"}, {"account_id", kBob}, {"site_type", "store"},
                                {"site_name", "Shop"}, {"site_item_id", "42"}});
  ASSERT_FALSE(bobs.empty());
  EXPECT_NE(bobs, alices);
  EXPECT_EQ(Api({{"method", "delete_item"}, {"item_id", bobs}}), "ok");
  EXPECT_EQ(Api({{"method", "get_item_id"}, {"account_id", kAlice}, {"site_name", "Shop"}, {"site_item_id", "42"}}),
            alices);
}

TEST_F(ApiTest, RequestsForWhatDoesNotExistAnswerNothingWith200) {
  const std::string targets[] = {
      Query({{"method", "insert_item"}, {"account_id", "nobody"}, {"site_type", "store"}, {"site_name", "Shop"},
             {"site_item_id", "1"}}),
      Query({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "store"}, {"site_name", ""},
             {"site_item_id", "1"}}),
      Query({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "store"}, {"site_name", "Shop"},
             {"site_item_id", ""}}),
      Query({{"method", "insert_item"}, {"account_id", ""}, {"site_type", "store"}, {"site_name", "Shop"},
             {"site_item_id", "1"}}),
      Query({{"method", "get_item"}, {"item_id", ""}}),
      Query({{"method", "get_item"}, {"item_id", "0123456789abcdef0123456789abcdef"}}),
      Query({{"method", "get_item_id"}, {"account_id", kAlice}, {"site_name", "Shop"}, {"site_item_id", "1"}}),
      Query({{"method", "delete_item"}, {"item_id", "0123456789abcdef0123456789abcdef"}}),
      Query({{"method", "update_item_metadata"}, {"item_id", "unknown"}, {"metadata", "{}"}}),
  };
  for (const auto& query : targets) EXPECT_EQ(Body("/access/api/quillory.php" + query), "") << query;
  EXPECT_TRUE(Data().ItemsOf(kAlice).empty());
}

TEST_F(ApiTest, MalformedRequestsAre400WithTheReasonAndChangeNothing) {
  const std::string itemId = Api({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "media"},
                                  {"site_name", "Films"}, {"site_item_id", "x"}});
  ASSERT_EQ(Api({{"method", "update_item_metadata"}, {"item_id", itemId}, {"metadata", "{\"a\":1}"}}), "ok");
  const std::string api = "/access/api/quillory.php";
  const std::string good = EncodeBase64("https://films.test/title/dune");
  const struct {
    std::string target, reason;
  } cases[] = {
      {api, "missing parameter: method"},
      {api + "?account_id=alice-account", "missing parameter: method"},
      {api + Query({{"method", "no_such_method"}, {"account_id", kAlice}}), "unknown method: no_such_method"},
      {api + Query({{"method", "get_supported_sites"}}), "missing parameter: account_id"},
      {api + Query({{"method", "get_ui_automation_data_browser_url"}}), "missing parameter: account_id"},
      {api + Query({{"method", "parse_site_information"}, {"url", good}}), "missing parameter: account_id"},
      {api + Query({{"method", "parse_site_information"}, {"account_id", kAlice}}), "missing parameter: url"},
      {api + Query({{"method", "parse_site_information"}, {"account_id", kAlice}, {"url", "not base64!"}}),
       "url is not valid Base64"},
      {api + Query({{"method", "parse_site_information"}, {"account_id", kAlice}, {"url", good.substr(1)}}),
       "url is not valid Base64"},
      {api + Query({{"method", "get_item_id"}, {"account_id", kAlice}, {"site_name", "Films"}}),
       "missing parameter: site_item_id"},
      {api + Query({{"method", "get_item"}}), "missing parameter: item_id"},
      {api + Query({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "store"}, {"site_item_id", "1"}}),
       "missing parameter: site_name"},
      {api + Query({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "book"}, {"site_name", "Shop"},
                    {"site_item_id", "1"}}),
       "site_type must be media, store, investment or profile"},
      {api + Query({{"method", "delete_item"}}), "missing parameter: item_id"},
      // An absent metadata parameter is no request to clear the stored text.
      {api + Query({{"method", "update_item_metadata"}, {"item_id", itemId}}), "missing parameter: metadata"},
      {"/access/api/web-account.php" +
           Query({{"method", "get_account"}, {"reg_email", "alice@example.test"}, {"reg_id", "ALICE1"}}),
       "unknown method: get_account"},
      {"/access/api/web-account.php" + Query({{"method", "get_account_id"}, {"reg_email", "alice@example.test"}}),
       "missing parameter: reg_id"},
      {"/access/api/web-logs.php" + Query({{"method", "insert_log"}, {"app_name", "Quillory"}, {"severity", "Error"}}),
       "missing parameter: message"},
      {"/access/api/web-logs.php", "missing parameter: method"},
  };
  for (const auto& c : cases) {
    const auto result = Client().Get(c.target.c_str());
    ASSERT_TRUE(result) << c.target;
    EXPECT_EQ(result->status, 400) << c.target;
    EXPECT_EQ(result->body, c.reason) << c.target;
  }
  ASSERT_EQ(Data().ItemsOf(kAlice).size(), 1u);
  EXPECT_EQ(Data().FindItem(itemId)->metadata, "{\"a\":1}");
  EXPECT_TRUE(Data().RemoteLogEntries().empty());
}

TEST_F(ApiTest, AnItemsTextsPastTheirBoundsAre413AndStoreNothing) {
  const std::string itemId = Api({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "media"},
                                  {"site_name", "Films"}, {"site_item_id", "x"}});
  ASSERT_FALSE(itemId.empty());
  const std::size_t items = Data().ItemsOf(kAlice).size();
  const auto insert = [](const std::string& name, const std::string& id) {
    return "/access/api/quillory.php" + Query({{"method", "insert_item"}, {"account_id", kAlice},
                                               {"site_type", "store"}, {"site_name", name}, {"site_item_id", id}});
  };
  const auto metadata = [&itemId](const std::string& text) {
    return "/access/api/quillory.php" + Query({{"method", "update_item_metadata"}, {"item_id", itemId},
                                               {"metadata", text}});
  };
  const struct {
    const char* what;
    std::string target;
    int status;
  } cases[] = {
      {"site name of 1 KiB", insert(std::string(1024, 'n'), "1"), 200},
      {"site name of 1 KiB + 1", insert(std::string(1025, 'n'), "2"), 413},
      {"site item id of 1 KiB", insert("Shop", std::string(1024, 'i')), 200},
      {"site item id of 1 KiB + 1", insert("Shop", std::string(1025, 'i')), 413},
      {"metadata of 4 KiB + 1", metadata("{\"title\":\"" + std::string(4097 - 12, 't') + "\"}"), 413},
      {"metadata of 4 KiB", metadata("{\"title\":\"" + std::string(4096 - 12, 't') + "\"}"), 200},
  };
  for (const auto& c : cases) {
    const auto answer = Client().Get(c.target.c_str());
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, c.status) << c.what;
  }
  EXPECT_EQ(Data().ItemsOf(kAlice).size(), items + 2) << "the two at their bounds, none past them";
  EXPECT_EQ(Data().FindItem(itemId)->metadata.size(), 4096u);
}

TEST_F(ApiTest, AnAccountHoldsItsMostItemsAndNoMore) {
  const std::size_t items = Data().ItemsOf(kAlice).size();
  refsvc::Options options = refsvc_test::WithControls();
  options.maxItemsPerAccount = items + 2;
  Start(options);
  const auto insert = [this](const std::string& account, const std::string& id) {
    return Client().Get(("/access/api/quillory.php" + Query({{"method", "insert_item"}, {"account_id", account},
                                                             {"site_type", "store"}, {"site_name", "Shop"},
                                                             {"site_item_id", id}})).c_str());
  };
  const auto first = insert(kAlice, "cap-1");
  ASSERT_TRUE(first && first->status == 200 && !first->body.empty());
  ASSERT_EQ(insert(kAlice, "cap-2")->status, 200);
  const auto full = insert(kAlice, "cap-3");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->status, 507);
  EXPECT_EQ(Data().ItemsOf(kAlice).size(), items + 2);
  EXPECT_FALSE(Data().FindItem(kAlice, "Shop", "cap-3"));
  // An item it has is still found; another account is not held back.
  EXPECT_EQ(insert(kAlice, "cap-1")->body, first->body);
  EXPECT_EQ(insert(kBob, "cap-3")->status, 200);
}

TEST_F(ApiTest, AnAccountsWritesPastItsBudgetAre429AndStoreNothing) {
  refsvc::Options options = refsvc_test::WithControls();
  options.accountWrites.maxFailures = 3;
  Start(options);
  const std::string itemId = Api({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "media"},
                                  {"site_name", "Films"}, {"site_item_id", "budget"}});
  ASSERT_FALSE(itemId.empty());
  const auto write = [this](const std::string& id, const std::string& text) {
    return Client().Get(("/access/api/quillory.php" +
                         Query({{"method", "update_item_metadata"}, {"item_id", id}, {"metadata", text}})).c_str());
  };
  ASSERT_EQ(write(itemId, "{\"a\":1}")->status, 200);
  ASSERT_EQ(write(itemId, "{\"a\":2}")->status, 200);
  const auto refused = write(itemId, "{\"a\":3}");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429);
  EXPECT_EQ(refused->get_header_value("Retry-After"), "60");
  EXPECT_EQ(Data().FindItem(itemId)->metadata, "{\"a\":2}");
  const auto insert = Client().Get(("/access/api/quillory.php" +
                                    Query({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "store"},
                                           {"site_name", "Shop"}, {"site_item_id", "late"}})).c_str());
  ASSERT_TRUE(insert);
  EXPECT_EQ(insert->status, 429);
  EXPECT_FALSE(Data().FindItem(kAlice, "Shop", "late"));
  // Reads go on, and another account has a budget of its own.
  EXPECT_EQ(Api({{"method", "get_item_id"}, {"account_id", kAlice}, {"site_name", "Films"}, {"site_item_id", "budget"}}),
            itemId);
  EXPECT_FALSE(Api({{"method", "insert_item"}, {"account_id", kBob}, {"site_type", "store"}, {"site_name", "Shop"},
                    {"site_item_id", "1"}}).empty());
}

TEST_F(ApiTest, ValuesThatLookLikeSqlAreKeptAndMatchedAsPlainText) {
  const std::string quote = "x' OR '1'='1";
  const std::string statement = "1'); DROP TABLE items; --";
  const std::string itemId = Api({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "store"},
                                  {"site_name", quote}, {"site_item_id", statement}});
  ASSERT_FALSE(itemId.empty());
  EXPECT_EQ(Api({{"method", "get_item_id"}, {"account_id", kAlice}, {"site_name", quote}, {"site_item_id", statement}}),
            itemId);
  EXPECT_EQ(Api({{"method", "get_item_id"}, {"account_id", quote}, {"site_name", quote}, {"site_item_id", statement}}),
            "");
  EXPECT_EQ(Api({{"method", "get_item"}, {"item_id", quote}}), "");
  EXPECT_EQ(Api({{"method", "get_supported_sites"}, {"account_id", quote}}), "[]");
  EXPECT_EQ(Data().FindItem(itemId)->siteItemId, statement);
}

TEST_F(ApiTest, RemoteLogKeepsTheMessageWhole) {
  const std::string message = "CBrowser.ParseSiteInformation | Exception: [json.exception] a&b=c";
  EXPECT_EQ(Body("/access/api/web-logs.php" + Query({{"method", "insert_log"}, {"app_name", "Quillory"},
                                                     {"severity", "Error"}, {"message", message},
                                                     {"app_version", "1.21.0"}})),
            "");
  const auto entries = Data().RemoteLogEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].appName, "Quillory");
  EXPECT_EQ(entries[0].severity, "Error");
  EXPECT_EQ(entries[0].message, message);
  EXPECT_EQ(entries[0].appVersion, "1.21.0");
}

TEST_F(ApiTest, JournalHoldsEachRequestTargetAsSent) {
  const std::string targets[] = {
      "/access/api/web-account.php?method=get_account_id&reg_email=" + PercentEncode("alice@example.test") +
          "&reg_id=ALICE1&app_version=1.21.0",
      "/access/api/quillory.php?method=get_item_id&account_id=alice-account&site_name=Shop&site_item_id=%2F1%2B",
      "/no/such/path?x=%20y",
      "/access/internet-check.php",
  };
  for (const auto& target : targets) Client().Get(target.c_str());
  std::string expected;
  for (const auto& target : targets) expected += target + "\n";
  // All but the sign-in ID and the account id.
  expected.replace(expected.find("reg_id=ALICE1"), 13, "reg_id=<redacted>");
  expected.replace(expected.find("account_id=alice-account"), 24, "account_id=<redacted>");
  EXPECT_EQ(refsvc_test::ReadFile(dir_.File("journal.txt")), expected);
}

TEST_F(ApiTest, JournalStaysWithinItsBoundAndCutsLongTargets) {
  refsvc::Options options = refsvc_test::WithControls();
  options.journalMaxBytes = 16 * 1024;
  Start(options);
  // Twice the bound in lines: the journal turns over, older lines go, every request is
  // answered.
  const std::string padded = "/access/internet-check.php?pad=" + std::string(8000, 'p');
  for (int i = 0; i < 32; ++i) {
    const auto answer = Client().Get((padded + "&n=" + std::to_string(i)).c_str());
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << i;
  }
  const auto last = Client().Get("/access/internet-check.php?last=1");
  ASSERT_TRUE(last && last->status == 200);
  const std::string current = refsvc_test::ReadFile(dir_.File("journal.txt"));
  const std::string older = refsvc_test::ReadFile(dir_.File("journal.txt.1"));
  EXPECT_FALSE(older.empty()) << "it has turned over";
  EXPECT_LE(current.size() + older.size(), 16u * 1024);
  const std::string lastLine = "/access/internet-check.php?last=1\n";
  ASSERT_GE(current.size(), lastLine.size());
  EXPECT_EQ(current.substr(current.size() - lastLine.size()), lastLine);
  // Each long target is cut to its first KiB.
  const std::string line = older.substr(0, older.find('\n'));
  EXPECT_EQ(line, padded.substr(0, refsvc::kJournalTargetBytes) + refsvc::kJournalCutMark);
}

TEST_F(ApiTest, DatabaseItsLogAndTheJournalAreTheOwnersAlone) {
  const mode_t before = umask(022);  // what a login shell commonly gives
  refsvc::Options options = refsvc_test::WithControls();
  options.databasePath = dir_.File("private.sqlite3").string();
  options.journalPath = dir_.File("private-journal.txt").string();
  Start(options);
  umask(before);
  ASSERT_FALSE(Api({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "store"}, {"site_name", "Shop"},
                    {"site_item_id", "1"}}).empty());
  for (const char* name : {"private.sqlite3", "private.sqlite3-wal", "private.sqlite3-shm", "private-journal.txt"}) {
    struct stat status {};
    ASSERT_EQ(stat(dir_.File(name).c_str(), &status), 0) << name;
    EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
  }
}

std::string SignIn(ApiTest& test, const std::string& id, int expectedStatus = 200) {
  const auto result = test.Client().Get(
      ("/access/api/web-account.php" +
       Query({{"method", "get_account_id"}, {"reg_email", "alice@example.test"}, {"reg_id", id}}))
          .c_str());
  if (!result) return "<no answer>";
  EXPECT_EQ(result->status, expectedStatus) << id;
  return result->body;
}

TEST_F(ApiTest, FailedSignInsAreThrottledPerPeerOnBothWaysOfSigningIn) {
  EXPECT_EQ(SignIn(*this, "ALICE1"), kAlice);
  for (int failure = 1; failure <= 10; ++failure) EXPECT_EQ(SignIn(*this, "GUESS" + std::to_string(failure)), "");
  // Blocked now: even the right ID is refused without being checked, on the account
  // page as well.
  EXPECT_EQ(SignIn(*this, "ALICE1", 429), "Too many failed sign-ins from this address; try again in a minute.");
  const auto page = Client().Post("/account/", "email=alice%40example.test&id=ALICE1",
                                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 429);
  EXPECT_EQ(page->body.find("Watched"), std::string::npos);
  // Other methods go on as usual.
  EXPECT_EQ(Api({{"method", "get_supported_sites"}, {"account_id", kAlice}}), R"(["films.test/","shop.test/"])");
}

TEST_F(ApiTest, FailuresOnTheAccountPageCountTowardsTheSameBlock) {
  for (int failure = 1; failure <= 10; ++failure) {
    const auto page = Client().Post("/account/", "email=alice%40example.test&id=WRONG" + std::to_string(failure),
                                    "application/x-www-form-urlencoded");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
  }
  EXPECT_EQ(SignIn(*this, "ALICE1", 429).empty(), false);
}

}  // namespace

namespace {

TEST_F(ApiTest, AnIdCheckThatCannotRunAnswers503AndIsNoFailedSignIn) {
  {
    // A damaged record: the check cannot tell whether the ID is right.
    refsvc::SqliteConnection db(dir_.File("data.sqlite3").string());
    db.Execute("UPDATE accounts SET id_hash = '$sealed-v1$zz' WHERE email = 'alice@example.test'");
  }
  for (int i = 0; i < 12; ++i) {
    const auto answer = Client().Get(("/access/api/web-account.php" + Query({{"method", "get_account_id"},
                                                                             {"reg_email", "alice@example.test"},
                                                                             {"reg_id", "ALICE1"}}))
                                         .c_str());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 503);
    EXPECT_EQ(answer->get_header_value("Retry-After"), "1");
  }
  // Twelve of them left the client's failure budget (ten) untouched.
  EXPECT_EQ(Body("/access/api/web-account.php" +
                 Query({{"method", "get_account_id"}, {"reg_email", "bob@example.test"}, {"reg_id", "BOB2"}})),
            refsvc_test::kBob);
}

TEST(CredentialHash, AWrongIdIsAMismatchAndADamagedHashAFailure) {
  const std::string hash = refsvc::HashId("RIGHT");
  EXPECT_EQ(refsvc::VerifyId(hash, "RIGHT"), refsvc::IdCheck::kMatch);
  EXPECT_EQ(refsvc::VerifyId(hash, "WRONG"), refsvc::IdCheck::kMismatch);
  EXPECT_EQ(refsvc::VerifyId("$argon2id$v=19$m=12288,t=3,p=1$damaged", "RIGHT"), refsvc::IdCheck::kFailed);
  const refsvc::SealedAccount sealed = refsvc::SealAccount("RIGHT", "acc");
  std::string accountId;
  EXPECT_EQ(refsvc::OpenAccount(sealed, "WRONG", accountId), refsvc::IdCheck::kMismatch);
  EXPECT_EQ(accountId, "");
  EXPECT_EQ(refsvc::OpenAccount(sealed, "RIGHT", accountId), refsvc::IdCheck::kMatch);
  EXPECT_EQ(accountId, "acc");
  EXPECT_EQ(refsvc::OpenAccount({sealed.idHash, "00"}, "RIGHT", accountId), refsvc::IdCheck::kFailed);
}

}  // namespace
