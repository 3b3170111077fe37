// Page identification: the local filter, the Base64 address, and the presence-test reading.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ansi_text.h"
#include "service/site_identification.h"
#include "service/database.h"
#include "tests/service/fake_service.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const PageInfo kNotSupported{"not_supported", "", "", 0};

class SiteIdentificationTest : public ::testing::Test {
 protected:
  void SetUp() override { service_.Answer("parse_site_information", R"({"site_type":"media"})"); }
  void TearDown() override { ansi::SetLeadBytePredicate(nullptr); }

  // True when the address was sent to the service.
  bool Asked(const std::string& url, const std::vector<std::string>& sites) {
    service_.urls.clear();
    browser_.ParseSiteInformation("acc", url, sites);
    return !service_.urls.empty();
  }

  FakeService service_;
  CDatabase database_{service_.Connection()};
  CBrowser browser_{database_};
};

TEST_F(SiteIdentificationTest, OnlyAddressesHoldingAPatternAreSent) {
  const std::string url = "https://www.example.test/catalog/item?ref=shop.test";
  struct Case {
    std::vector<std::string> sites;
    bool asked;
  } cases[] = {
      {{}, false},
      {{"EXAMPLE.test"}, false},  // case-sensitive
      {{"other.test", "example.test/catalog"}, true},
      {{"/catalog/item"}, true},   // in the path
      {{"ref=shop.test"}, true},   // in the query
      {{""}, true},                // an empty pattern occurs everywhere
      {{url + "x"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Asked(url, c.sites), c.asked) << ::testing::PrintToString(c.sites);
  }
  EXPECT_EQ(browser_.ParseSiteInformation("acc", url, {}), kNotSupported);
}

TEST_F(SiteIdentificationTest, PatternsNeverMatchFromATrailByte) {
  // Acting as a double-byte code page with lead bytes 0x81-0x9F: "\x83\x5c" is one
  // character whose trail byte is the backslash.
  ansi::SetLeadBytePredicate([](unsigned char b) { return b >= 0x81 && b <= 0x9F; });
  EXPECT_FALSE(Asked("http://a.test/\x83\\x", {"\\x"}));
  EXPECT_TRUE(Asked("http://a.test/\x83\\\\x", {"\\x"}));
  EXPECT_TRUE(Asked("http://a.test/\x83\\x", {"\x83\\x"}));
}

TEST_F(SiteIdentificationTest, AddressTravelsAsPaddedBase64PercentEncoded) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://a.test/1", "aHR0cDovL2EudGVzdC8x"},                     // 15 bytes: no padding
      {"http://a.test/12", "aHR0cDovL2EudGVzdC8xMg%3D%3D"},            // 16 bytes: two
      {"http://a.test/123", "aHR0cDovL2EudGVzdC8xMjM%3D"},             // 17 bytes: one
      {"http://a.test/?\xfb\xff", "aHR0cDovL2EudGVzdC8%2F%2B%2F8%3D"},  // "+" and "/" encoded
  };
  for (const auto& [url, param] : cases) {
    ASSERT_TRUE(Asked(url, {"a.test"}));
    EXPECT_EQ(FakeService::Param(service_.urls[0], "url"), param) << url;
  }
}

TEST_F(SiteIdentificationTest, ReadsKeysByPresence) {
  struct Case {
    const char* body;
    PageInfo page;
  } cases[] = {
      {"", kNotSupported},
      {"not_supported", kNotSupported},
      {R"({"site_type":"media","site_name":"Ex","site_item_id":"m-1","added_utc":"1700000000"})",
       {"media", "Ex", "m-1", 1700000000}},
      {R"({"site_type":"store","site_name":"Shop","added_utc":"-3 days"})", {"store", "Shop", "", -3}},
      {R"({"site_type":"profile","site_name":"P","site_item_id":"","added_utc":"soon"})", {"profile", "P", "", 0}},
      {"{}", {"", "", "", 0}},
      {R"(["media","Ex","m-1","1"])", {"", "", "", 0}},  // valid JSON but no object: all absent
      {R"("not_supported ")", {"", "", "", 0}},
  };
  for (const Case& c : cases) {
    service_.Answer("parse_site_information", c.body);
    EXPECT_EQ(browser_.ParseSiteInformation("acc", "http://a.test/", {"a.test"}), c.page) << c.body;
  }
  EXPECT_THAT(service_.LogMessages(), IsEmpty());
}

TEST_F(SiteIdentificationTest, FailuresLogOnceAndKeepWhatWasRead) {
  const std::string notString = "[json.exception.type_error.302] type must be string, but is ";
  struct Case {
    const char* body;
    std::string message;
    PageInfo page;
  } cases[] = {
      {R"({"site_type":"media","site_name":"Ex","site_item_id":"m-1","added_utc":1700000000})", notString + "number",
       {"media", "Ex", "m-1", 0}},
      {R"({"site_type":null,"site_name":"Ex"})", notString + "null", kNotSupported},
      {R"({"site_type":"store","site_name":5,"site_item_id":"1"})", notString + "number", {"store", "", "", 0}},
      {R"({"site_type":"store","site_name":"S","site_item_id":null})", notString + "null", {"store", "S", "", 0}},
      {R"({"site_type":"media")", "[json.exception.parse_error.101] parse error", kNotSupported},
      {"Not_supported", "[json.exception.parse_error.101] parse error", kNotSupported},
  };
  for (const Case& c : cases) {
    service_.urls.clear();
    service_.Answer("parse_site_information", c.body);
    EXPECT_EQ(browser_.ParseSiteInformation("acc", "http://a.test/", {"a.test"}), c.page) << c.body;
    EXPECT_THAT(service_.LogMessages(),
                ElementsAre(StartsWith("CBrowser.ParseSiteInformation | Exception: " + c.message)))
        << c.body;
  }
}

}  // namespace
