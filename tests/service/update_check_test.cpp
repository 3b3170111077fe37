// The update check: exact comparison, one question per run, retry while unanswered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/application_version.h"
#include "app/update_check.h"
#include "tests/service/fake_service.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kVersionUrl[] = "https://svc.test/access/get-current-version.php?id=quillory&version=" QUILLORY_VERSION_TEXT;
constexpr char kDownloadUrl[] = "https://svc.test/access/get-file.php?id=quillory";

class UpdateCheckTest : public ::testing::Test {
 protected:
  void Check() { RunUpdateCheck(service_.Connection(), prompt_, done_); }

  FakeService service_;
  int done_ = 0;
  int questions_ = 0;
  bool answerYes_ = true;
  std::vector<std::string> opened_;
  UpdatePrompt prompt_{[this] {
                         ++questions_;
                         // The flag is already set while the question is open.
                         EXPECT_EQ(done_, 1);
                         return answerYes_;
                       },
                       [this](const std::string& address) { opened_.push_back(address); }};
};

TEST_F(UpdateCheckTest, AnythingButTheExactVersionOffersTheDownload) {
  struct Case {
    const char* answer;
    bool offered;
  } cases[] = {{QUILLORY_VERSION_TEXT, false}, {QUILLORY_VERSION_TEXT "\r\n", true}, {QUILLORY_VERSION_TEXT " ", true},
               {"0.0.1", true}, {"999.0.0", true},
               {"ok", true}};
  for (const Case& c : cases) {
    service_.urls.clear();
    opened_.clear();
    questions_ = 0;
    done_ = 0;
    service_.Answer("/access/get-current-version.php", c.answer);
    Check();
    EXPECT_EQ(done_, 1) << c.answer;
    EXPECT_THAT(service_.urls, ElementsAre(kVersionUrl));
    EXPECT_EQ(questions_, c.offered ? 1 : 0) << c.answer;
    if (c.offered) {
      EXPECT_THAT(opened_, ElementsAre(kDownloadUrl)) << c.answer;
    }
  }
}

TEST_F(UpdateCheckTest, AnsweringNoOpensNothingAndIsNotAskedAgain) {
  answerYes_ = false;
  service_.Answer("/access/get-current-version.php", "2.0.0");
  Check();
  Check();
  EXPECT_EQ(questions_, 1);
  EXPECT_THAT(opened_, IsEmpty());
  EXPECT_EQ(done_, 1);
  EXPECT_EQ(service_.urls.size(), 1u);
}

TEST_F(UpdateCheckTest, StaysPendingAndAsksOnEveryCallUntilAnAnswerComes) {
  Check();
  Check();
  EXPECT_EQ(done_, 0);
  EXPECT_EQ(service_.urls.size(), 2u);
  service_.Answer("/access/get-current-version.php", QUILLORY_VERSION_TEXT);
  Check();
  Check();
  EXPECT_EQ(done_, 1);
  EXPECT_EQ(service_.urls.size(), 3u);
  EXPECT_EQ(questions_, 0);
}

TEST_F(UpdateCheckTest, SwitchedOffMakesNoRequest) {
  done_ = 1;  // what start-up sets for "CheckForUpdate" = "false"
  service_.Answer("/access/get-current-version.php", "9.9.9");
  Check();
  EXPECT_THAT(service_.urls, IsEmpty());
  EXPECT_EQ(questions_, 0);
}

}  // namespace
