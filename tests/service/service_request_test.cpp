// Request URLs byte for byte, percent-encoding, Base64 and the lenient integer reading.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/application_version.h"
#include "core/session_state.h"
#include "service/site_identification.h"
#include "service/answer_reading.h"
#include "service/base64.h"
#include "service/database.h"
#include "service/service_request.h"
#include "tests/service/fake_service.h"

namespace {

TEST(PercentEncodeTest, KeepsOnlyUnreservedBytesAndWritesUpperCaseHex) {
  const std::string unreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  std::string all;
  std::string expected;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    all += c;
    if (unreserved.find(c) != std::string::npos) {
      expected += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      expected += hex;
    }
  }
  EXPECT_EQ(PercentEncode(all), expected);
  EXPECT_EQ(PercentEncode("a b|c&d=e+f@g.h"), "a%20b%7Cc%26d%3De%2Bf%40g.h");
}

TEST(Base64Test, EncodesRfc4648VectorsAndHighBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},       {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\xfd\x00", 4), "//79AA=="},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(EncodeBase64(bytes), text) << bytes;
  EXPECT_EQ(EncodeBase64(std::string("\xfb\xff", 2)), "+/8=");
}

TEST(ReadLeadingIntegerTest, ReadsLikeAtoiAndStopsAtThe32BitLimits) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"1700000000", 1700000000}, {"  \t\n42", 42}, {"+7", 7},  {"-15", -15},   {"12abc", 12},
      {"abc", 0},                 {"", 0},          {"- 5", 0}, {"1.9e3", 1},   {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1}, {"99999999999999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadLeadingInteger(text), value) << '"' << text << '"';
}

// Every request of the method table, with values that need encoding.
TEST(ServiceUrlTest, EveryMethodBuildsItsExactUrl) {
  FakeService service;
  CDatabase database(service.Connection());
  CBrowser browser(database);
  g_session.accountId.Set("acc 1");
  const PageInfo page{"media", "Site&Name", "id/7", 1700000000};

  struct Case {
    std::function<void()> call;
    std::string url;
  } cases[] = {
      {[&] { database.GetAccountId("a.b+c@x.test", "ID 1!"); },
       "https://svc.test/access/api/web-account.php?method=get_account_id&reg_email=a.b%2Bc%40x.test&reg_id=ID%201%21"
       "&app_version=" QUILLORY_VERSION_TEXT},
      {[&] { database.InsertLog("Error", "CDatabase.GetItem | Exception: a&b"); },
       "https://svc.test/access/api/web-logs.php?method=insert_log&app_name=Quillory&severity=Error"
       "&message=CDatabase.GetItem%20%7C%20Exception%3A%20a%26b&app_version=" QUILLORY_VERSION_TEXT},
      {[&] { browser.GetSupportedSites("acc 1"); },
       "https://svc.test/access/api/quillory.php?method=get_supported_sites&account_id=acc%201&app_version=" QUILLORY_VERSION_TEXT},
      {[&] { browser.ParseSiteInformation("acc 1", "https://a.test/x?y", {"a.test"}); },
       // Base64 "aHR0cHM6Ly9hLnRlc3QveD95" has no padding; the padded case is in the browser tests.
       "https://svc.test/access/api/quillory.php?method=parse_site_information&account_id=acc%201"
       "&url=aHR0cHM6Ly9hLnRlc3QveD95&app_version=" QUILLORY_VERSION_TEXT},
      {[&] { database.GetItemId("acc 1", "Site&Name", "id/7"); },
       "https://svc.test/access/api/quillory.php?method=get_item_id&account_id=acc%201&site_name=Site%26Name"
       "&site_item_id=id%2F7"},
      {[&] { database.GetItem("it 9"); },
       "https://svc.test/access/api/quillory.php?method=get_item&item_id=it%209&app_version=" QUILLORY_VERSION_TEXT},
      {[&] { database.GetMediaMetadata("it 9"); },
       "https://svc.test/access/api/quillory.php?method=get_item&item_id=it%209"},
      {[&] { database.InsertItem(page); },
       "https://svc.test/access/api/quillory.php?method=insert_item&account_id=acc%201&site_type=media"
       "&site_name=Site%26Name&site_item_id=id%2F7&app_version=" QUILLORY_VERSION_TEXT},
      {[&] { EXPECT_TRUE(database.DeleteItem("it 9")); },
       "https://svc.test/access/api/quillory.php?method=delete_item&item_id=it%209&app_version=" QUILLORY_VERSION_TEXT},
      {[&] { EXPECT_TRUE(database.UpdateItemMetadata("it 9", "{\"title\":\"A\"}")); },
       "https://svc.test/access/api/quillory.php?method=update_item_metadata&item_id=it%209"
       "&metadata=%7B%22title%22%3A%22A%22%7D&app_version=" QUILLORY_VERSION_TEXT},
  };
  for (const Case& c : cases) {
    service.urls.clear();
    c.call();
    ASSERT_EQ(service.urls.size(), 1u) << c.url;
    EXPECT_EQ(service.urls[0], c.url);
  }
  g_session.accountId.Set("");
}

TEST(ServiceUrlTest, InsertItemSendsTheSessionAccountOfTheMomentNotThePagesOrigin) {
  FakeService service;
  CDatabase database(service.Connection());
  const PageInfo page{"store", "Shop", "5001", 0};
  g_session.accountId.Set("first");
  database.InsertItem(page);
  g_session.accountId.Set("second");
  database.InsertItem(page);
  ASSERT_EQ(service.urls.size(), 2u);
  EXPECT_EQ(FakeService::Param(service.urls[0], "account_id"), "first");
  EXPECT_EQ(FakeService::Param(service.urls[1], "account_id"), "second");
  g_session.accountId.Set("");
}

TEST(PlainTextAnswersTest, BodiesComeBackByteForByte) {
  FakeService service;
  CDatabase database(service.Connection());
  for (const std::string& body : {std::string(), std::string(" acc-42 \r\n"), std::string("a\tb")}) {
    service.Answer("get_account_id", body);
    service.Answer("get_item_id", body);
    service.Answer("insert_item", body);
    EXPECT_EQ(database.GetAccountId("a@b.c", "X"), body);
    EXPECT_EQ(database.GetItemId("acc", "S", "1"), body);
    EXPECT_EQ(database.InsertItem("acc", PageInfo{"media", "S", "1", 0}), body);
  }
  EXPECT_TRUE(service.LogMessages().empty());
}

TEST(PlainTextAnswersTest, AThrowingTransportReadsAsNothingReceived) {
  CDatabase database(ServiceConnection{[] { return std::string("https://svc.test"); },
                                       [](const std::string&) -> std::string { throw std::runtime_error("down"); }});
  EXPECT_EQ(database.GetAccountId("a@b.c", "X"), "");
  EXPECT_EQ(database.GetItemId("acc", "S", "1"), "");
  EXPECT_NO_THROW(database.InsertLog("Error", "m"));
  EXPECT_FALSE(database.DeleteItem("1"));
}

}  // namespace
