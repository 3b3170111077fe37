// One budget for the requests made while one message is handled: the window's thread
// answers its next message in time however many requests the handler chains.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/session_state.h"
#include "service/http_retrieval.h"
#include "service/internet_probe_win.h"
#include "service/internet_request_win.h"
#include "tests/support/loopback_http_server_win.h"
#include "tests/support/read_text_file.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr unsigned kSlackMs = 1000;  // scheduling under a loaded machine

void WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 250 && !done(); ++i) Sleep(20);
}

class RequestBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logPath_ = folder_.Path() / "log.txt";
    ASSERT_TRUE(g_session.logFile.Open(logPath_.string()));
    server_.Set("/ok", {200, "1"});
  }
  void TearDown() override {
    LimitRequestsOfThisThread(0);
    g_session.logFile.Close();
    WaitUntil([] { return InternetRequest::Outstanding() == 0; });
  }

  std::string Log() { return ReadBinaryFile(logPath_); }

  TempFolder folder_;
  std::filesystem::path logPath_;
  LoopbackHttpServer server_;
};

// Three requests to a service that never answers, as a sign-in chains them: each one's
// own limit alone lets them hold the thread three times that long; under one budget the
// first takes what there is and the others are not even sent.
TEST_F(RequestBudgetTest, ChainedRequestsToAServiceThatNeverAnswersEndWithinTheBudget) {
  constexpr unsigned kLimitMs = 1000;
  LoopbackHttpServer silent(LoopbackHttpServer::Mode::kSilent);
  LimitRequestsOfThisThread(kLimitMs);
  const auto threeRequests = [&] {
    const ULONGLONG start = GetTickCount64();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(RetrieveDataUrl(silent.Url("/access/api/quillory.php")), "");
    return GetTickCount64() - start;
  };

  const ULONGLONG unbudgeted = threeRequests();  // the control: no budget
  EXPECT_GE(unbudgeted, 3 * kLimitMs - 100);
  WaitUntil([&] { return silent.Accepted() == 3; });
  EXPECT_EQ(silent.Accepted(), 3);

  ULONGLONG budgeted = 0;
  LimitRequestsOfThisThread(3 * kLimitMs);  // the budget, not the first one's own limit, ends it
  {
    const RequestBudget budget(kLimitMs);
    budgeted = threeRequests();
  }
  EXPECT_LE(budgeted, kLimitMs + kSlackMs);
  Sleep(200);
  EXPECT_EQ(silent.Accepted(), 4) << "the two requests after the budget was spent were not sent";
}

// A request begun with the budget spent fails at once, before it connects. Another budget
// made meanwhile is its own; when it ends, the enclosing one counts on.
TEST_F(RequestBudgetTest, ASpentBudgetSendsNothingUntilItEnds) {
  struct Case {
    const char* label;
    std::function<bool()> request;  // true when it got through
  } cases[] = {
      {"RetrieveDataUrl", [&] { return RetrieveDataUrl(server_.Url("/ok")) == "1"; }},
      {"probe", [&] { return ProbeServiceReachable(server_.Url("/ok")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t before = server_.Requests().size();
    g_session.internetState = kInternetReachable;
    {
      const RequestBudget outer(300);
      EXPECT_TRUE(c.request()) << "in time";
      Sleep(400);
      const ULONGLONG start = GetTickCount64();
      EXPECT_FALSE(c.request()) << "spent";
      EXPECT_LE(GetTickCount64() - start, 200u);
      {
        const RequestBudget inner(5000);  // a message handled in a modal loop
        EXPECT_TRUE(c.request()) << "inner budget";
      }
      EXPECT_FALSE(c.request()) << "the enclosing budget is spent still";
    }
    EXPECT_TRUE(c.request()) << "no budget";
    EXPECT_EQ(server_.Requests().size(), before + 3);
  }
}

// A request deferred because the budget is spent says nothing of the service: the state
// stays as it was, no error is logged, and the caller is told it was not sent. The
// control: a request that was sent and got no answer does mark the service unreachable.
TEST_F(RequestBudgetTest, ADeferredRequestLeavesTheInternetStateAndLogsNoError) {
  for (const InternetState before : {kInternetReachable, kInternetUnknown}) {
    g_session.internetState = before;
    RequestOutcome outcome = RequestOutcome::kAnswered;
    {
      const RequestBudget spent(0);
      EXPECT_TRUE(RequestBudgetOfThisThreadSpent());
      EXPECT_EQ(RetrieveDataUrl(server_.Url("/ok"), outcome), "");
    }
    EXPECT_FALSE(RequestBudgetOfThisThreadSpent());
    EXPECT_EQ(outcome, RequestOutcome::kDeferred);
    EXPECT_EQ(g_session.internetState.load(), before);
  }
  EXPECT_EQ(Log().find("[ERROR]"), std::string::npos) << Log();
  EXPECT_TRUE(server_.Requests().empty());

  // The control: a request whose own limit, not the budget, ends it.
  LoopbackHttpServer silent(LoopbackHttpServer::Mode::kSilent);
  g_session.internetState = kInternetReachable;
  RequestOutcome outcome = RequestOutcome::kAnswered;
  LimitRequestsOfThisThread(300);
  {
    const RequestBudget ample(5000);
    EXPECT_EQ(RetrieveDataUrl(silent.Url("/ok"), outcome), "");
  }
  LimitRequestsOfThisThread(0);
  EXPECT_EQ(outcome, RequestOutcome::kNoAnswer);
  EXPECT_EQ(g_session.internetState.load(), kInternetUnreachable);
  EXPECT_NE(Log().find("[ERROR] RetrieveDataUrl(): InternetOpenUrl() failed [12002]\r\n"), std::string::npos)
      << Log();
}

// A request sent with a little of the budget left, to a service slower than that, is cut
// at the budget's end: that too says nothing of the service. The service here never
// answers, which within the budget is all one with one that answers after 3 s.
TEST_F(RequestBudgetTest, ARequestCutAtTheBudgetsEndIsDeferred) {
  LoopbackHttpServer silent(LoopbackHttpServer::Mode::kSilent);
  for (const InternetState before : {kInternetReachable, kInternetUnknown}) {
    g_session.internetState = before;
    RequestOutcome outcome = RequestOutcome::kAnswered;
    {
      const RequestBudget littleLeft(1000);
      EXPECT_EQ(RetrieveDataUrl(silent.Url("/ok"), outcome), "");
    }
    EXPECT_EQ(outcome, RequestOutcome::kDeferred);
    EXPECT_EQ(g_session.internetState.load(), before);
  }
  WaitUntil([&] { return silent.Accepted() == 2; });
  EXPECT_EQ(silent.Accepted(), 2) << "both were sent";
  EXPECT_EQ(Log().find("[ERROR]"), std::string::npos) << Log();
}

// The dialog thread's own setting: a request limit equal to the budget. A request begun a
// few timer steps into the message and then not answered got no answer: the budget took
// no real share of its limit, so the service counts as unreachable.
TEST_F(RequestBudgetTest, ASilentServiceIsUnreachableWhereLimitAndBudgetAreEqual) {
  LoopbackHttpServer silent(LoopbackHttpServer::Mode::kSilent);
  g_session.internetState = kInternetReachable;
  RequestOutcome outcome = RequestOutcome::kAnswered;
  LimitRequestsOfThisThread(5000);
  {
    const RequestBudget message(5000);
    Sleep(40);  // a few of Windows' 10-16 ms tick steps
    EXPECT_EQ(RetrieveDataUrl(silent.Url("/ok"), outcome), "");
  }
  LimitRequestsOfThisThread(0);
  EXPECT_EQ(outcome, RequestOutcome::kNoAnswer);
  EXPECT_EQ(g_session.internetState.load(), kInternetUnreachable);
  EXPECT_NE(Log().find("[ERROR] RetrieveDataUrl(): InternetOpenUrl() failed [12002]"), std::string::npos) << Log();
}

}  // namespace
