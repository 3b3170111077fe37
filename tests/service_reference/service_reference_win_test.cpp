// The program's own service objects, through WinINet, against the native reference
// service started by reference_service_win_test.sh on the demo data. Bad answers are
// produced by the service's faults; the remote-log entries they cause are read back
// from the service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>
#include <wininet.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/application_version.h"
#include "core/unique_resource_win.h"
#include "service/service_base_url.h"
#include "core/session_state.h"
#include "core/settings_store_win.h"
#include "app/utilities.h"
#include "tests/support/scripted_update_prompt.h"
#include "service/browser_descriptions_fetch.h"
#include "service/site_identification.h"
#include "service/base64.h"
#include "service/database.h"
#include "service/http_retrieval.h"
#include "service/media_metadata.h"
#include "service/service_request.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using nlohmann::json;

constexpr char kAccount[] = "demo-account";

// POSTs to the service's address `base` + pathAndQuery with an empty body: the form in
// which the service takes the controls that change state. The body, or "" for no answer
// or a status other than 200.
std::string Post(const std::string& base, const std::string& pathAndQuery) {
  const std::string hostAndPort = base.substr(base.find("://") + 3);
  const std::size_t colon = hostAndPort.rfind(':');
  const std::string host = hostAndPort.substr(0, colon);
  const auto port = static_cast<INTERNET_PORT>(std::stoi(hostAndPort.substr(colon + 1)));
  UniqueInternetHandle root(InternetOpenA("QuilloryTest/1.0", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!root) return std::string();
  UniqueInternetHandle connection(
      InternetConnectA(root.Get(), host.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return std::string();
  UniqueInternetHandle request(HttpOpenRequestA(connection.Get(), "POST", pathAndQuery.c_str(), nullptr, nullptr,
                                                nullptr, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
  if (!request || !HttpSendRequestA(request.Get(), nullptr, 0, nullptr, 0)) return std::string();
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoA(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
      status != 200) {
    return std::string();
  }
  std::string body;
  char buffer[4096];
  DWORD read = 0;
  while (InternetReadFile(request.Get(), buffer, sizeof buffer, &read) && read > 0) body.append(buffer, read);
  return body;
}
constexpr char kSettingsKey[] = "Software\\Quillory";

class ReferenceServiceWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* url = std::getenv("QUILLORY_TEST_SERVICE_URL");
    ASSERT_TRUE(url && *url) << "QUILLORY_TEST_SERVICE_URL names no service; run through reference_service_win_test.sh";
    base_ = url;
    RegistrySet(HKEY_CURRENT_USER, kSettingsKey, "ServiceBaseUrl", base_);
    ReadServiceBaseUrl();
    Change("/test/clear");
  }
  void TearDown() override {
    if (!base_.empty()) Change("/test/clear");
    RegistryDelete(HKEY_CURRENT_USER, kSettingsKey, "ServiceBaseUrl");
    ReadServiceBaseUrl();
  }

  // A read of the service's test controls, which answer JSON.
  std::string Control(const std::string& pathAndQuery) const {
    const std::string answer = RetrieveDataUrl(base_ + pathAndQuery);
    EXPECT_FALSE(answer.empty()) << pathAndQuery;
    return answer;
  }
  // A test control that changes state (POST only); they answer "ok".
  void Change(const std::string& pathAndQuery) const { EXPECT_EQ(Post(base_, pathAndQuery), "ok") << pathAndQuery; }
  void Fault(const std::string& method, const std::string& settings) const {
    Change("/test/fault?method=" + method + settings);
  }
  json RemoteLog() const { return json::parse(Control("/test/remote-log")); }
  // The decoded parameters of the journalled requests to `path`, in order.
  std::vector<json> ParamsSentTo(const std::string& path) const {
    std::vector<json> sent;
    for (const json& entry : json::parse(Control("/test/journal"))) {
      if (entry.at("path") == path) sent.push_back(entry.at("params"));
    }
    return sent;
  }

  std::string base_;
};

TEST_F(ReferenceServiceWinTest, SignInListsAndPageIdentificationOnTheDemoData) {
  EXPECT_EQ(g_database.GetAccountId("demo@quillory.test", "DEMO1234"), kAccount);
  EXPECT_EQ(g_database.GetAccountId("demo@quillory.test", "WRONG"), "");
  EXPECT_THAT(ParamsSentTo("/access/api/web-account.php"),
              ElementsAre(json::parse(R"([["method","get_account_id"],["reg_email","demo@quillory.test"],
                                          ["reg_id","<redacted>"],["app_version",")" QUILLORY_VERSION_TEXT R"("]])"),
                          json::parse(R"([["method","get_account_id"],["reg_email","demo@quillory.test"],
                                          ["reg_id","<redacted>"],["app_version",")" QUILLORY_VERSION_TEXT R"("]])")));

  const std::vector<std::string> sites = g_browser.GetSupportedSites(kAccount);
  EXPECT_THAT(sites, ElementsAre("media.example.test/", "shop.example.test/", "invest.example.test/",
                                 "people.example.test/"));
  EXPECT_THAT(g_browser.GetSupportedSites("unknown-account"), IsEmpty());

  const struct {
    std::string address;
    PageInfo page;
  } pages[] = {
      {"https://media.example.test/item/m-1001", {"media", "ExampleMedia", "m-1001", 1700000000}},
      {"https://shop.example.test/product/5001?colour=red&size=~", {"store", "ExampleShop", "5001", 1710000000}},
      {"https://invest.example.test/fund/ABC", {"investment", "ExampleInvest", "ABC", 0}},
      {"https://people.example.test/about", {"not_supported", "", "", 0}},  // asked, no rule matches
      {"https://elsewhere.test/item/m-1001", {"not_supported", "", "", 0}},  // not asked
  };
  for (const auto& p : pages) EXPECT_EQ(g_browser.ParseSiteInformation(kAccount, p.address, sites), p.page) << p.address;
  // The service saw each asked address whole, through Base64 and percent-encoding.
  const std::vector<json> asked = ParamsSentTo("/access/api/quillory.php");
  std::vector<std::string> urls;
  for (const json& params : asked) {
    if (params.at(0).at(1) == "parse_site_information") urls.push_back(params.at(2).at(1));
  }
  EXPECT_THAT(urls, ElementsAre(EncodeBase64(pages[0].address), EncodeBase64(pages[1].address),
                                EncodeBase64(pages[2].address), EncodeBase64(pages[3].address)));

  const std::vector<BrowserDescription> browsers = GetUiAutomationDataBrowserUrl(g_database, kAccount);
  ASSERT_EQ(browsers.size(), 4u);
  EXPECT_THAT(browsers[0], ElementsAre(" - Google Chrome", "4", "50004", "Address and search bar", "0"));
  EXPECT_THAT(browsers[2], ElementsAre(" \x97 Mozilla Firefox", "4", "50021", "Navigation", "0", "4", "50004", "", "0"));
  EXPECT_THAT(GetUiAutomationDataBrowserUrl(g_database, "unknown-account"), IsEmpty());

  EXPECT_THAT(RemoteLog(), IsEmpty());
}

TEST_F(ReferenceServiceWinTest, ItemFromInsertionThroughMetadataToDeletion) {
  const PageInfo page{"media", "ExampleMedia", "m-win-1", 0};
  const std::string itemId = g_database.InsertItem(kAccount, page);
  ASSERT_EQ(itemId.size(), 32u) << itemId;
  ASSERT_EQ(itemId.find_first_not_of("0123456789abcdef"), std::string::npos) << itemId;
  EXPECT_EQ(g_database.InsertItem(kAccount, page), itemId);
  EXPECT_EQ(g_database.GetItemId(kAccount, "ExampleMedia", "m-win-1"), itemId);

  const PageInfo item = g_database.GetItem(itemId);
  EXPECT_EQ(item.siteType, "media");
  EXPECT_EQ(item.siteName, "ExampleMedia");
  EXPECT_EQ(item.siteItemId, "m-win-1");
  EXPECT_GT(item.addedUtc, 1700000000);
  EXPECT_EQ(g_browser.ParseSiteInformation(kAccount, "https://media.example.test/item/m-win-1", {"media.example.test/"}),
            item);

  MediaMetadataRead read = g_database.GetMediaMetadata(itemId);
  EXPECT_TRUE(read.Whole());
  EXPECT_EQ(BuildMetadataText(read.metadata), BuildMetadataText(MediaMetadata()));

  MediaMetadata written;
  written.mediaFolder = "IN_COLLECTION";
  written.mediaProgress = "STARTED";
  written.mediaDownloading = true;
  written.title = "A \"quoted\" \\ title & more+";
  written.author = "Zo\xC3\xAB";  // UTF-8, as the service sends it
  EXPECT_TRUE(g_database.UpdateItemMetadata(itemId, BuildMetadataText(written)));
  read = g_database.GetMediaMetadata(itemId);
  EXPECT_TRUE(read.Whole());
  EXPECT_EQ(BuildMetadataText(read.metadata), BuildMetadataText(written));

  EXPECT_TRUE(g_database.DeleteItem(itemId));
  EXPECT_EQ(g_database.GetItemId(kAccount, "ExampleMedia", "m-win-1"), "");
  EXPECT_EQ(g_database.GetItem(itemId), PageInfo());
  EXPECT_NE(g_database.GetMediaMetadata(itemId).outcome, ReadOutcome::kWhole);

  // The seeded item's metadata reads whole.
  read = g_database.GetMediaMetadata(g_database.GetItemId(kAccount, "ExampleMedia", "m-1001"));
  EXPECT_TRUE(read.Whole());
  EXPECT_EQ(read.metadata.title, "The Example Book");
  EXPECT_EQ(read.metadata.mediaProgress, "STARTED");
  EXPECT_THAT(RemoteLog(), IsEmpty());
}

TEST_F(ReferenceServiceWinTest, UpdateCheckAsksOnlyForAnotherVersion) {
  ScriptedUpdatePrompt prompt(true);

  g_session.updateCheckDone = 0;
  g_utilities.CheckForNewVersion();  // the demo data's version is the program's own
  EXPECT_EQ(g_session.updateCheckDone, 1);
  EXPECT_EQ(prompt.questions, 0);

  g_session.updateCheckDone = 0;
  Fault("get_current_version", "&status=503");
  g_utilities.CheckForNewVersion();
  EXPECT_EQ(g_session.updateCheckDone, 0);  // no answer: asks again at the next tick

  // Any other version is offered; this one differs from the program's whatever it is.
  Fault("get_current_version", "&body=" QUILLORY_VERSION_TEXT ".1&delay_ms=300");
  g_utilities.CheckForNewVersion();
  EXPECT_EQ(g_session.updateCheckDone, 1);
  EXPECT_EQ(prompt.questions, 1);
  EXPECT_THAT(prompt.opened, ElementsAre(base_ + "/access/get-file.php?id=quillory"));

  g_session.updateCheckDone = 0;
}

enum class Operation { kGetItem, kGetMediaMetadata, kGetSupportedSites, kParseSiteInformation, kBrowserDescriptions };

struct Reading {
  const char* method;  // the service method that answers it
  const char* prefix;  // its remote-log message prefix
};

Reading ReadingOf(Operation operation) {
  switch (operation) {
    case Operation::kGetItem: return {"get_item", "CDatabase.GetItem | Exception: "};
    case Operation::kGetMediaMetadata: return {"get_item", "CDatabase.GetMediaMetadata | Exception: "};
    case Operation::kGetSupportedSites: return {"get_supported_sites", "CBrowser.GetSupportedSites | Exception: "};
    case Operation::kParseSiteInformation:
      return {"parse_site_information", "CBrowser.ParseSiteInformation | Exception: "};
    case Operation::kBrowserDescriptions:
      return {"get_ui_automation_data_browser_url", "CAutomation.GetUiAutomationDataBrowserUrl | Exception: "};
  }
  return {"", ""};
}

void RunOperation(Operation operation) {
  switch (operation) {
    case Operation::kGetItem: g_database.GetItem("0123456789abcdef0123456789abcdef"); break;
    case Operation::kGetMediaMetadata: g_database.GetMediaMetadata("0123456789abcdef0123456789abcdef"); break;
    case Operation::kGetSupportedSites: g_browser.GetSupportedSites(kAccount); break;
    case Operation::kParseSiteInformation:
      g_browser.ParseSiteInformation(kAccount, "https://media.example.test/item/m-1001", {"media.example.test/"});
      break;
    case Operation::kBrowserDescriptions: GetUiAutomationDataBrowserUrl(g_database, kAccount); break;
  }
}

TEST_F(ReferenceServiceWinTest, EachUnreadableAnswerGivesOneErrorEntryWithTheOperationsPrefix) {
  using O = Operation;
  const struct {
    Operation operation;
    std::string body;
  } cases[] = {
      {O::kGetItem, R"(["media"])"},
      {O::kGetItem, R"("media")"},
      {O::kGetItem, R"({"site_type":"media","site_name":7})"},
      {O::kGetItem, R"({"site_type":"media","added_utc":1700000000})"},
      {O::kGetItem, R"({"site_type":"media")"},
      {O::kGetMediaMetadata, R"([])"},
      {O::kGetMediaMetadata, R"({"metadata":5})"},
      {O::kGetMediaMetadata, R"({"metadata":"{\"mediaFolder\":"})"},
      {O::kGetMediaMetadata, R"({"metadata":"[\"IN_COLLECTION\"]"})"},
      {O::kGetMediaMetadata, R"({"metadata":"{\"mediaFolder\":\"IN_COLLECTION\",\"mediaDownloading\":\"true\"}"})"},
      {O::kGetMediaMetadata, R"({"metadata":"{\"year\":2020}"})"},
      {O::kGetMediaMetadata, "not json"},
      {O::kGetSupportedSites, R"({"sites":["media.example.test/"]})"},
      {O::kGetSupportedSites, R"(["media.example.test/",1])"},
      {O::kGetSupportedSites, R"(["media.example.test/")"},
      {O::kGetSupportedSites, R"(["a.test/"] // comment)"},
      {O::kParseSiteInformation, R"({"site_type":7})"},
      {O::kParseSiteInformation, R"({"site_type":null})"},
      {O::kParseSiteInformation, R"({"site_type":"media","site_name":"M","site_item_id":"1","added_utc":17})"},
      {O::kParseSiteInformation, R"({"site_type":"media",})"},
      {O::kBrowserDescriptions, R"({"browsers":[]})"},
      {O::kBrowserDescriptions, R"([" - Browser","4",50004,"","0","STOP"])"},
      {O::kBrowserDescriptions, R"([" - Browser","STOP")"},
      {O::kBrowserDescriptions, R"("STOP")"},
  };
  for (const auto& c : cases) {
    const Reading reading = ReadingOf(c.operation);
    SCOPED_TRACE(std::string(reading.prefix) + c.body);
    Change("/test/clear");
    Fault(reading.method, "&body=" + PercentEncode(c.body));
    RunOperation(c.operation);
    const json entries = RemoteLog();
    ASSERT_EQ(entries.size(), 1u) << entries.dump();
    EXPECT_EQ(entries[0].at("severity"), "Error");
    EXPECT_EQ(entries[0].at("app_name"), "Quillory");
    const std::string message = entries[0].at("message");
    EXPECT_THAT(message, StartsWith(reading.prefix));
    EXPECT_GT(message.size(), std::string(reading.prefix).size()) << "no exception text";
  }
}

TEST_F(ReferenceServiceWinTest, AnswersThatReadAsNothingOrAsDefaultsLogNothing) {
  using O = Operation;
  const struct {
    Operation operation;
    std::string settings;
  } cases[] = {
      {O::kGetItem, "&status=500&body=oops"},
      {O::kGetItem, "&body=null"},
      {O::kGetMediaMetadata, "&status=404"},
      {O::kGetMediaMetadata, "&body=" + PercentEncode(R"({"metadata":""})")},
      {O::kGetSupportedSites, "&body="},
      {O::kGetSupportedSites, "&body=" + PercentEncode("[]")},
      // Page identification looks keys up in an object only: another kind is an empty record.
      {O::kParseSiteInformation, "&body=" + PercentEncode(R"(["media"])")},
      {O::kParseSiteInformation, "&body=not_supported"},
      {O::kParseSiteInformation, "&body=" + PercentEncode("{}")},
      {O::kBrowserDescriptions, "&status=502&body=" + PercentEncode("[1]")},
  };
  for (const auto& c : cases) {
    const Reading reading = ReadingOf(c.operation);
    SCOPED_TRACE(std::string(reading.prefix) + c.settings);
    Change("/test/clear");
    Fault(reading.method, c.settings);
    RunOperation(c.operation);
    EXPECT_THAT(RemoteLog(), IsEmpty());
  }
}

}  // namespace
