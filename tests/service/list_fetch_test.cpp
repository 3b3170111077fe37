// The sign-in's two list fetches say whether the service answered, so that sign-in can
// fetch again only what got no answer.
#include <gtest/gtest.h>

#include <string>

#include "service/browser_descriptions_fetch.h"
#include "service/database.h"
#include "service/site_identification.h"

namespace {

// One canned outcome for every request; remote-log entries are counted apart.
struct CannedService {
  std::string body;
  bool answered = true;
  int logEntries = 0;

  ServiceConnection Connection() {
    return ServiceConnection{[] { return std::string("https://svc.test"); },
                             // Remote-log entries, whose answer is not read.
                             [this](const std::string&) {
                               ++logEntries;
                               return std::string();
                             },
                             [this](const std::string&, bool& gotAnswer) {
                               gotAnswer = answered;
                               return answered ? body : std::string();
                             }};
  }
};

// An answer is an answer even when it holds no list (empty, an error status's empty body,
// or text that is not one: reported); only no answer at all leaves the list to fetch.
TEST(ListFetch, EachFetchSaysWhetherTheServiceAnswered) {
  struct Case {
    const char* name;
    const char* sitesBody;
    const char* browsersBody;
    bool answered;
    std::size_t items;
    int logEntries;
  } cases[] = {
      {"a list", R"(["a.test/"])", R"([" - Browser","STOP"])", true, 1, 0},
      {"an empty list", "[]", "[]", true, 0, 0},
      {"an empty body", "", "", true, 0, 0},
      {"not a list", "{", "{", true, 0, 1},
      {"no answer at all", R"(["a.test/"])", R"([" - Browser","STOP"])", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CannedService sites{c.sitesBody, c.answered};
    const CDatabase sitesDatabase(sites.Connection());
    const FetchedList<std::string> fetchedSites = CBrowser(sitesDatabase).FetchSupportedSites("acc-1");
    EXPECT_EQ(fetchedSites.answered, c.answered);
    EXPECT_EQ(fetchedSites.items.size(), c.items);
    EXPECT_EQ(sites.logEntries, c.logEntries);

    CannedService browsers{c.browsersBody, c.answered};
    const CDatabase browsersDatabase(browsers.Connection());
    const FetchedList<BrowserDescription> fetchedBrowsers = FetchBrowserDescriptions(browsersDatabase, "acc-1");
    EXPECT_EQ(fetchedBrowsers.answered, c.answered);
    EXPECT_EQ(fetchedBrowsers.items.size(), c.items);
    EXPECT_EQ(browsers.logEntries, c.logEntries);
  }
}

}  // namespace
