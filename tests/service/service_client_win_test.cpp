// The process-wide service objects through real WinINet against a loopback server, with
// the base address taken from the registry as the program takes it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/application_version.h"
#include "core/unique_resource_win.h"
#include "service/service_base_url.h"
#include "core/session_state.h"
#include "core/settings_store_win.h"
#include "app/utilities.h"
#include "service/site_identification.h"
#include "service/database.h"
#include "service/browser_descriptions_fetch.h"
#include "service/internet_probe_win.h"
#include "tests/support/loopback_http_server_win.h"
#include "tests/support/url_cache_win.h"
#include "tests/support/read_text_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/scripted_update_prompt.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kApi[] = "/access/api/quillory.php";
constexpr char kLogs[] = "/access/api/web-logs.php";

class ServiceClientWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistrySet(HKEY_CURRENT_USER, "Software\\Quillory", "ServiceBaseUrl", server_.Url(""));
    ReadServiceBaseUrl();
    server_.Set(kLogs, {200, ""});
  }
  void TearDown() override {
    RegistryDelete(HKEY_CURRENT_USER, "Software\\Quillory", "ServiceBaseUrl");
    ReadServiceBaseUrl();
  }

  // Request targets that are not remote-log entries, and those that are.
  std::vector<std::string> Requests(bool logEntries) const {
    std::vector<std::string> result;
    for (const std::string& target : server_.Requests()) {
      if ((target.rfind(kLogs, 0) == 0) == logEntries) result.push_back(target);
    }
    return result;
  }

  LoopbackHttpServer server_;
};

TEST_F(ServiceClientWinTest, PlainTextRequestsSendExactTargetsAndReadBodies) {
  server_.Set("/access/api/web-account.php", {200, "demo-account"});
  server_.Set(kApi, {200, "3f00"});
  g_session.accountId.Set("demo-account");
  EXPECT_EQ(g_database.GetAccountId("demo@quillory.test", "DEMO 1"), "demo-account");
  EXPECT_EQ(g_database.GetItemId("demo-account", "ExampleMedia", "m-1001"), "3f00");
  EXPECT_EQ(g_database.InsertItem(PageInfo{"store", "Shop", "5001", 0}), "3f00");
  EXPECT_TRUE(g_database.DeleteItem("3f00"));
  EXPECT_TRUE(g_database.UpdateItemMetadata("3f00", "{\"mediaFolder\":\"IN_COLLECTION\"}"));
  g_database.InsertLog("Error", "a | b & c");
  g_session.accountId.Set("");
  EXPECT_THAT(server_.Requests(),
              ElementsAre("/access/api/web-account.php?method=get_account_id&reg_email=demo%40quillory.test"
                          "&reg_id=DEMO%201&app_version=" QUILLORY_VERSION_TEXT,
                          "/access/api/quillory.php?method=get_item_id&account_id=demo-account"
                          "&site_name=ExampleMedia&site_item_id=m-1001",
                          "/access/api/quillory.php?method=insert_item&account_id=demo-account&site_type=store"
                          "&site_name=Shop&site_item_id=5001&app_version=" QUILLORY_VERSION_TEXT,
                          "/access/api/quillory.php?method=delete_item&item_id=3f00&app_version=" QUILLORY_VERSION_TEXT,
                          "/access/api/quillory.php?method=update_item_metadata&item_id=3f00"
                          "&metadata=%7B%22mediaFolder%22%3A%22IN_COLLECTION%22%7D&app_version=" QUILLORY_VERSION_TEXT,
                          "/access/api/web-logs.php?method=insert_log&app_name=Quillory&severity=Error"
                          "&message=a%20%7C%20b%20%26%20c&app_version=" QUILLORY_VERSION_TEXT));
}

// A plain synchronous GET that may write the cache (no INTERNET_FLAG_NO_CACHE_WRITE), read
// to its end: what a cache entry of the test server looks like when one is written.
std::string FetchWritingTheCache(const std::string& url) {
  const UniqueInternetHandle session(InternetOpenA("QuilloryCacheProbe", INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                                                   nullptr, 0));
  if (!session) return {};
  const UniqueInternetHandle request(InternetOpenUrlA(session.Get(), url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0));
  if (!request) return {};
  std::string body;
  char buffer[256];
  DWORD got = 0;
  while (InternetReadFile(request.Get(), buffer, sizeof buffer, &got) && got != 0) body.append(buffer, got);
  return body;
}

// The sign-in address carries the ID, which is otherwise kept only protected: neither
// the addresses nor the answers may stay in the user's WinINet cache. A request that
// may write the cache shows that the walk finds this server's entries when there are any.
TEST_F(ServiceClientWinTest, SignInAndProbeLeaveNothingInTheUserCache) {
  server_.Set("/access/api/web-account.php", {200, "demo-account"});
  server_.Set(kApi, {200, "[]"});
  server_.Set("/access/internet-check.php", {200, "ok"});
  server_.Set("/cache-control-probe", {200, "cached"});
  EXPECT_EQ(g_database.GetAccountId("demo@quillory.test", "SECRET-ID"), "demo-account");
  EXPECT_THAT(g_browser.GetSupportedSites("demo-account"), IsEmpty());
  EXPECT_TRUE(GetUiAutomationDataBrowserUrl(g_database, "demo-account").empty());
  EXPECT_TRUE(ProbeServiceReachable(server_.Url("/access/internet-check.php")));
  EXPECT_EQ(server_.Requests().size(), 4u);
  ASSERT_EQ(FetchWritingTheCache(server_.Url("/cache-control-probe")), "cached");
  EXPECT_THAT(CachedUrlsContaining("127.0.0.1:" + std::to_string(server_.Port())),
              ElementsAre(::testing::HasSubstr("/cache-control-probe")));
}

// The address is read when the program says so, never by a request; an unusable one
// is logged once per value and sends nothing anywhere, the built-in address included.
TEST_F(ServiceClientWinTest, UnusableAddressSettingSignsInNowhere) {
  TempFolder folder;
  ASSERT_TRUE(g_session.logFile.Open((folder.Path() / "log.txt").string()));
  server_.Set("/access/api/web-account.php", {200, "demo-account"});
  const std::string plainHttp = "http://localhost.example.test:" + server_.Url("").substr(17);
  struct Case {
    std::string setting;
    std::string problem;
  } cases[] = {
      {"ftp" + server_.Url("").substr(4), "not an http or https address"},
      {plainHttp, "http is used only for a loopback host"},
      {server_.Url("/") + std::string(150, 'x'), "150 bytes or more"},
  };
  for (const Case& c : cases) {
    RegistrySet(HKEY_CURRENT_USER, "Software\\Quillory", "ServiceBaseUrl", c.setting);
    EXPECT_EQ(g_database.GetAccountId("demo@quillory.test", "DEMO1"), "demo-account") << "not read again yet";
    ReadServiceBaseUrl();
    ReadServiceBaseUrl();
    EXPECT_EQ(ServiceBaseUrl(), "") << c.setting;
    g_session.internetState = kInternetReachable;
    EXPECT_EQ(g_database.GetAccountId("demo@quillory.test", "DEMO1"), "") << c.setting;
    EXPECT_EQ(g_session.internetState, kInternetUnreachable) << c.setting;
    // Back to the usable address for the next case.
    RegistrySet(HKEY_CURRENT_USER, "Software\\Quillory", "ServiceBaseUrl", server_.Url(""));
    ReadServiceBaseUrl();
  }
  g_session.logFile.Close();
  EXPECT_EQ(server_.Requests().size(), 3u) << "only the requests made before each new read";
  const std::string log = ReadBinaryFile(folder.Path() / "log.txt");
  for (const Case& c : cases) {
    const std::string line = "[ERROR] ServiceBaseUrl [" + c.setting + "] is not usable (" + c.problem +
                             "): no service is asked\r\n";
    EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once: " << line;
  }
}

TEST_F(ServiceClientWinTest, ErrorStatusReadsAsNothingForPlainTextRequests) {
  server_.Set("/access/api/web-account.php", {500, "oops"});
  server_.Set(kApi, {404, "missing"});
  EXPECT_EQ(g_database.GetAccountId("demo@quillory.test", "DEMO1"), "");
  EXPECT_EQ(g_database.GetItemId("a", "S", "1"), "");
  EXPECT_EQ(g_database.InsertItem("a", PageInfo{"store", "S", "1", 0}), "");
  EXPECT_TRUE(g_database.DeleteItem("1")) << "an answer of any status";
  EXPECT_TRUE(g_database.UpdateItemMetadata("1", "{}"));
  server_.Set(kLogs, {500, ""});
  g_database.InsertLog("Error", "m");
  EXPECT_EQ(server_.Requests().size(), 6u);  // no retry anywhere
}

TEST_F(ServiceClientWinTest, GetItemReadsTheAnswerOrLogsItsFailureRemotely) {
  server_.Set(kApi, {200, R"({"site_type":"media","site_name":"Ex","site_item_id":"m-1","added_utc":"1700000000"})"});
  EXPECT_EQ(g_database.GetItem("3f00"), (PageInfo{"media", "Ex", "m-1", 1700000000}));
  EXPECT_THAT(Requests(false), ElementsAre("/access/api/quillory.php?method=get_item&item_id=3f00&app_version=" QUILLORY_VERSION_TEXT));

  server_.Set(kApi, {200, R"({"site_type":"media","site_name":"Ex","site_item_id":"m-1","added_utc":17})"});
  EXPECT_EQ(g_database.GetItem("3f00"), (PageInfo{"media", "Ex", "m-1", 0}));
  EXPECT_THAT(Requests(true),
              ElementsAre("/access/api/web-logs.php?method=insert_log&app_name=Quillory&severity=Error"
                          "&message=CDatabase.GetItem%20%7C%20Exception%3A%20%5Bjson.exception.type_error.302%5D"
                          "%20type%20must%20be%20string%2C%20but%20is%20number&app_version=" QUILLORY_VERSION_TEXT));
}

TEST_F(ServiceClientWinTest, GetMediaMetadataReadsOrReportsItsFailure) {
  server_.Set(kApi, {200, R"({"metadata":"{\"mediaFolder\":\"IN_COLLECTION\",\"mediaDownloading\":true}"})"});
  MediaMetadataRead read = g_database.GetMediaMetadata("3f00");
  EXPECT_TRUE(read.Whole());
  EXPECT_EQ(read.metadata.mediaFolder, "IN_COLLECTION");
  EXPECT_TRUE(read.metadata.mediaDownloading);
  EXPECT_THAT(Requests(false), ElementsAre("/access/api/quillory.php?method=get_item&item_id=3f00"));

  server_.Set(kApi, {200, R"({"metadata":"{\"mediaType\":\"Film\",\"mediaDownloading\":\"true\"}"})"});
  read = g_database.GetMediaMetadata("3f00");
  EXPECT_EQ(read.outcome, ReadOutcome::kPartial);
  EXPECT_EQ(read.metadata.mediaType, "Film");
  ASSERT_EQ(Requests(true).size(), 1u);
  EXPECT_NE(Requests(true)[0].find("&message=CDatabase.GetMediaMetadata%20%7C%20Exception%3A%20"), std::string::npos);

  server_.Set(kApi, {500, ""});
  EXPECT_EQ(g_database.GetMediaMetadata("3f00").outcome, ReadOutcome::kLost);
  EXPECT_EQ(Requests(true).size(), 1u);
}

TEST_F(ServiceClientWinTest, SupportedSitesAndPageIdentification) {
  server_.Set(kApi, {200, R"(["media.example.test/","shop.example.test/"])"});
  const std::vector<std::string> sites = g_browser.GetSupportedSites("demo-account");
  EXPECT_THAT(sites, ElementsAre("media.example.test/", "shop.example.test/"));

  server_.Set(kApi, {200, R"({"site_type":"media","site_name":"ExampleMedia","site_item_id":"m-1001",)"
                          R"("added_utc":"1700000000"})"});
  EXPECT_EQ(g_browser.ParseSiteInformation("demo-account", "https://media.example.test/item/m-1001", sites),
            (PageInfo{"media", "ExampleMedia", "m-1001", 1700000000}));
  EXPECT_EQ(g_browser.ParseSiteInformation("demo-account", "https://elsewhere.test/", sites),
            (PageInfo{"not_supported", "", "", 0}));
  EXPECT_THAT(Requests(false),
              ElementsAre("/access/api/quillory.php?method=get_supported_sites&account_id=demo-account"
                          "&app_version=" QUILLORY_VERSION_TEXT,
                          "/access/api/quillory.php?method=parse_site_information&account_id=demo-account"
                          "&url=aHR0cHM6Ly9tZWRpYS5leGFtcGxlLnRlc3QvaXRlbS9tLTEwMDE%3D&app_version=" QUILLORY_VERSION_TEXT));
  EXPECT_THAT(Requests(true), IsEmpty());

  server_.Set(kApi, {200, R"(["a.test/",1])"});
  EXPECT_THAT(g_browser.GetSupportedSites("demo-account"), ElementsAre("a.test/"));
  server_.Set(kApi, {200, R"({"site_type":null})"});
  EXPECT_EQ(g_browser.ParseSiteInformation("demo-account", "https://media.example.test/x", sites),
            (PageInfo{"not_supported", "", "", 0}));
  const std::vector<std::string> logs = Requests(true);
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_NE(logs[0].find("&message=CBrowser.GetSupportedSites%20%7C%20Exception%3A%20"), std::string::npos);
  EXPECT_NE(logs[1].find("&message=CBrowser.ParseSiteInformation%20%7C%20Exception%3A%20"), std::string::npos);
}

TEST_F(ServiceClientWinTest, UpdateCheckRetriesUntilAnsweredThenAsksOnce) {
  ScriptedUpdatePrompt prompt(true);
  g_session.updateCheckDone = 0;

  server_.Set("/access/get-current-version.php", {404, ""});
  g_utilities.CheckForNewVersion();
  EXPECT_EQ(g_session.updateCheckDone, 0);

  server_.Set("/access/get-current-version.php", {200, "1.22.0"});
  g_utilities.CheckForNewVersion();
  g_utilities.CheckForNewVersion();
  EXPECT_EQ(g_session.updateCheckDone, 1);
  EXPECT_EQ(prompt.questions, 1);
  EXPECT_THAT(prompt.opened, ElementsAre(server_.Url("/access/get-file.php?id=quillory")));
  EXPECT_THAT(server_.Requests(), ElementsAre("/access/get-current-version.php?id=quillory&version=" QUILLORY_VERSION_TEXT,
                                              "/access/get-current-version.php?id=quillory&version=" QUILLORY_VERSION_TEXT));
  g_session.updateCheckDone = 0;
}

}  // namespace
