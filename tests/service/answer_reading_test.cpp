// Reading the JSON answers of get_item and get_supported_sites / metadata, and the
// one remote-log entry per reading failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "service/site_identification.h"
#include "service/database.h"
#include "tests/service/fake_service.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr char kNotString[] = "[json.exception.type_error.302] type must be string, but is ";
constexpr char kParseError[] = "[json.exception.parse_error.101] parse error at line 1, column ";

// A get_item answer whose "metadata" holds `metadataText`.
std::string ItemWithMetadata(const std::string& metadataText) {
  return nlohmann::json{{"site_type", "media"}, {"metadata", metadataText}}.dump();
}

class AnswerReadingTest : public ::testing::Test {
 protected:
  FakeService service_;
  CDatabase database_{service_.Connection()};
  CBrowser browser_{database_};
};

TEST_F(AnswerReadingTest, GetItemReadsMissingAndNullKeysAsEmpty) {
  struct Case {
    const char* body;
    PageInfo page;
  } cases[] = {
      {"", {"not_supported", "", "", 0}},
      {R"({"site_type":"media","site_name":"Ex","site_item_id":"m-1","added_utc":"1700000000","metadata":"x"})",
       {"media", "Ex", "m-1", 1700000000}},
      {R"({"site_type":"store","site_item_id":"5","added_utc":" 12x"})", {"store", "", "5", 12}},
      {R"({"site_name":"Ex","site_type":null,"added_utc":null})", {"", "Ex", "", 0}},
      {"{}", {"", "", "", 0}},
      {"null", {"", "", "", 0}},
  };
  for (const Case& c : cases) {
    service_.Answer("get_item", c.body);
    EXPECT_EQ(database_.GetItem("7"), c.page) << c.body;
  }
  EXPECT_THAT(service_.LogMessages(), IsEmpty());
}

struct BadAnswer {
  const char* body;
  std::string message;  // after the operation's prefix: the start of the library's text
};

TEST_F(AnswerReadingTest, GetItemFailuresLogOnceAndKeepWhatWasRead) {
  struct Case {
    BadAnswer bad;
    PageInfo page;
  } cases[] = {
      {{"[]", "[json.exception.type_error.305] cannot use operator[] with a string argument with array"},
       {"not_supported", "", "", 0}},
      {{R"("media")", "[json.exception.type_error.305] cannot use operator[] with a string argument with string"},
       {"not_supported", "", "", 0}},
      {{R"({"site_type":"media","site_name":"Ex","site_item_id":"m-1","added_utc":1700000000})",
        std::string(kNotString) + "number"},
       {"media", "Ex", "m-1", 0}},
      {{R"({"site_type":"media","site_name":7,"site_item_id":"m-1"})", std::string(kNotString) + "number"},
       {"media", "", "", 0}},
      {{R"({"site_type":"media",)", kParseError}, {"not_supported", "", "", 0}},
      {{R"({"site_type":"media"} // note)", kParseError}, {"not_supported", "", "", 0}},
  };
  for (const Case& c : cases) {
    service_.urls.clear();
    service_.Answer("get_item", c.bad.body);
    EXPECT_EQ(database_.GetItem("7"), c.page) << c.bad.body;
    EXPECT_THAT(service_.LogMessages(), ElementsAre(StartsWith("CDatabase.GetItem | Exception: " + c.bad.message)))
        << c.bad.body;
  }
  // The remote-log entry is an "Error".
  EXPECT_EQ(FakeService::Param(service_.urls.back(), "severity"), "Error");
}

TEST_F(AnswerReadingTest, GetMediaMetadataReadsNestedTextAndTellsWhetherItRead) {
  MediaMetadata full{"Book", "IN_COLLECTION", "STARTED", true, "T \"q\" \\", "Au", "1999", "Novel", "5"};
  MediaMetadata partial;
  partial.mediaFolder = "WISH_LIST_LOW_PRIORITY";
  struct Case {
    std::string body;
    MediaMetadata metadata;
    ReadOutcome outcome;
  } cases[] = {
      {ItemWithMetadata(BuildMetadataText(full)), full, ReadOutcome::kWhole},
      {ItemWithMetadata(R"({"mediaFolder":"WISH_LIST_LOW_PRIORITY","mediaDownloading":null,"title":null})"),
       partial, ReadOutcome::kWhole},
      {ItemWithMetadata(""), MediaMetadata{}, ReadOutcome::kWhole},
      {R"({"site_type":"media","metadata":null})", MediaMetadata{}, ReadOutcome::kWhole},
      {R"({"site_type":"media"})", MediaMetadata{}, ReadOutcome::kWhole},
      // Nothing received: the defaults are not the item's.
      {"", MediaMetadata{}, ReadOutcome::kLost},
  };
  for (const Case& c : cases) {
    service_.Answer("get_item", c.body);
    const MediaMetadataRead read = database_.GetMediaMetadata("7");
    EXPECT_EQ(read.metadata, c.metadata) << c.body;
    EXPECT_EQ(read.outcome, c.outcome) << c.body;
  }
  EXPECT_THAT(service_.LogMessages(), IsEmpty());
}

TEST_F(AnswerReadingTest, GetMediaMetadataFailuresLogOnceKeepWhatWasReadAndSayHowFarItRead) {
  MediaMetadata firstThree;
  firstThree.mediaType = "Film";
  firstThree.mediaFolder = "IN_COLLECTION";
  firstThree.mediaProgress = "STARTED";
  MediaMetadata uptoAuthor = firstThree;
  uptoAuthor.mediaDownloading = true;
  uptoAuthor.title = "T";
  uptoAuthor.author = "A";
  // A body that is not JSON is a lost answer; an answer read up to a bad value is partial.
  constexpr ReadOutcome kLost = ReadOutcome::kLost;
  constexpr ReadOutcome kPartial = ReadOutcome::kPartial;
  struct Case {
    std::string body;
    std::string message;
    MediaMetadata metadata;
    ReadOutcome outcome;
  } cases[] = {
      {"[1]", "[json.exception.type_error.305] cannot use operator[] with a string argument with array", {}, kPartial},
      {R"({"metadata":5})", std::string(kNotString) + "number", {}, kPartial},
      {R"({"metadata":)", kParseError, {}, kLost},
      {"<html>proxy error</html>", kParseError, {}, kLost},
      {ItemWithMetadata(R"({"mediaType":"Film")"), kParseError, {}, kPartial},
      {ItemWithMetadata(R"(["Film"])"),
       "[json.exception.type_error.305] cannot use operator[] with a string argument with array", {}, kPartial},
      {ItemWithMetadata(R"({"mediaType":"Film","mediaFolder":"IN_COLLECTION","mediaProgress":"STARTED",)"
                        R"("mediaDownloading":"true","title":"T"})"),
       "[json.exception.type_error.302] type must be boolean, but is string", firstThree, kPartial},
      {ItemWithMetadata(R"({"mediaType":"Film","mediaFolder":"IN_COLLECTION","mediaProgress":"STARTED",)"
                        R"("mediaDownloading":true,"title":"T","author":"A","year":1999,"genre":"G"})"),
       std::string(kNotString) + "number", uptoAuthor, kPartial},
  };
  for (const Case& c : cases) {
    service_.urls.clear();
    service_.Answer("get_item", c.body);
    const MediaMetadataRead read = database_.GetMediaMetadata("7");
    EXPECT_EQ(read.metadata, c.metadata) << c.body;
    EXPECT_EQ(read.outcome, c.outcome) << c.body;
    EXPECT_THAT(service_.LogMessages(), ElementsAre(StartsWith("CDatabase.GetMediaMetadata | Exception: " + c.message)))
        << c.body;
  }
}

TEST_F(AnswerReadingTest, GetSupportedSitesReadsAnArrayOfStrings) {
  service_.Answer("get_supported_sites", R"(["media.example.test/","shop.example.test/",""])");
  EXPECT_THAT(browser_.GetSupportedSites("acc"), ElementsAre("media.example.test/", "shop.example.test/", ""));
  service_.Answer("get_supported_sites", "");
  EXPECT_THAT(browser_.GetSupportedSites("acc"), IsEmpty());
  service_.Answer("get_supported_sites", "[]");
  EXPECT_THAT(browser_.GetSupportedSites("acc"), IsEmpty());
  EXPECT_THAT(service_.LogMessages(), IsEmpty());
}

TEST_F(AnswerReadingTest, GetSupportedSitesFailuresLogOnceAndKeepThePatternsBefore) {
  struct Case {
    const char* body;
    std::string message;
    std::vector<std::string> sites;
  } cases[] = {
      {R"(["a.test/",7,"b.test/"])", std::string(kNotString) + "number", {"a.test/"}},
      {R"(["a.test/",null])", std::string(kNotString) + "null", {"a.test/"}},
      {R"({"sites":["a.test/"]})", "[json.exception.type_error.302] type must be array, but is object", {}},
      {R"("a.test/")", "[json.exception.type_error.302] type must be array, but is string", {}},
      {"null", "[json.exception.type_error.302] type must be array, but is null", {}},
      {R"(["a.test/")", kParseError, {}},
  };
  for (const Case& c : cases) {
    service_.urls.clear();
    service_.Answer("get_supported_sites", c.body);
    EXPECT_EQ(browser_.GetSupportedSites("acc"), c.sites) << c.body;
    EXPECT_THAT(service_.LogMessages(), ElementsAre(StartsWith("CBrowser.GetSupportedSites | Exception: " + c.message)))
        << c.body;
  }
}

TEST(MediaMetadataTextTest, NewRecordIsTheExactCompactText) {
  EXPECT_EQ(BuildMetadataText(MediaMetadata{}),
            R"({"mediaType":"","mediaFolder":"","mediaProgress":"","mediaDownloading":false,)"
            R"("title":"","author":"","year":"","genre":"","rating":""})");
}

TEST(MediaMetadataTextTest, EscapesQuotesBackslashesAndControlBytesOnly) {
  MediaMetadata record;
  record.mediaDownloading = true;
  record.title = std::string("a\"b\\c\n\t\x01\x1f\x7f \xc3\xa9/\0z", 16);
  EXPECT_EQ(BuildMetadataText(record),
            std::string(R"({"mediaType":"","mediaFolder":"","mediaProgress":"","mediaDownloading":true,)") +
                R"("title":"a\"b\\c\n\t\u0001\u001f)" + "\x7f \xc3\xa9/" + R"(\u0000z",)" +
                R"("author":"","year":"","genre":"","rating":""})");
}

TEST_F(AnswerReadingTest, WrittenTextReadsBackUnchanged) {
  const MediaMetadata record{"M\xc3\xa9", "WISH_LIST_HIGH_PRIORITY", "", true, "Say \"hi\" \\ bye\r\n",
                             "A\tB",      "2001",                    "G", "4.5"};
  service_.Answer("get_item", ItemWithMetadata(BuildMetadataText(record)));
  const MediaMetadataRead read = database_.GetMediaMetadata("7");
  EXPECT_TRUE(read.Whole());
  EXPECT_EQ(read.metadata, record);
}

}  // namespace
