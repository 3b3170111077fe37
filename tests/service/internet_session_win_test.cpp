#include "service/internet_session_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/log.h"
#include "core/session_state.h"
#include "core/thread_win.h"
#include "service/http_retrieval.h"
#include "service/internet_probe_win.h"
#include "service/internet_request_win.h"
#include "tests/support/loopback_http_server_win.h"
#include "tests/support/read_text_file.h"
#include "tests/support/temp_folder.h"

namespace {

// Every InternetOpen of the program goes through here while a test runs: counted per
// thread, and failing while t_failOpenings is above 0.
std::atomic<int> g_openings{0};
thread_local int t_openings = 0;
thread_local int t_failOpenings = 0;

HINTERNET WINAPI CountingOpen(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR bypass, DWORD flags) {
  ++g_openings;
  ++t_openings;
  if (t_failOpenings > 0) {
    --t_failOpenings;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return InternetOpenA(agent, accessType, proxy, bypass, flags);
}

void WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 250 && !done(); ++i) Sleep(20);
}

class InternetSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_session.logFile.Open((folder_.Path() / "log.txt").string()));
    g_session.internetState = kInternetUnknown;
    g_openings = 0;
    t_openings = 0;
    t_failOpenings = 0;
    SetInternetOpenFunction(&CountingOpen);
    server_.Set("/ok", {200, "1"});
  }
  void TearDown() override {
    SetInternetOpenFunction(nullptr);
    LimitRequestsOfThisThread(0);
    WaitUntil([] { return InternetRequest::Outstanding() == 0; });
    EXPECT_EQ(InternetRequest::Outstanding(), 0) << "WinINet let go of every request";
    g_session.logFile.Close();
  }
  std::string Log() { return ReadBinaryFile(folder_.Path() / "log.txt"); }

  TempFolder folder_;
  LoopbackHttpServer server_;
};

// Requests of both kinds (RetrieveDataUrl and the reachability probe), as the worker and
// the dialog thread make them at the same time.
class RequestingThread : public CThread {
 public:
  RequestingThread(std::string url, int requests, bool holdsSession)
      : url_(std::move(url)), requests_(requests), holdsSession_(holdsSession) {}
  std::atomic<int> answered{0};
  std::atomic<int> openings{-1};

 protected:
  DWORD Run() override {
    if (holdsSession_) {
      InternetSessionOfThisThread internet;
      Requests();
    } else {
      Requests();
    }
    openings = t_openings;
    return 0;
  }

 private:
  void Requests() {
    for (int i = 0; i < requests_; ++i) {
      if (i % 2 == 0 ? RetrieveDataUrl(url_) == "1" : ProbeServiceReachable(url_)) ++answered;
    }
  }
  const std::string url_;
  const int requests_;
  const bool holdsSession_;
};

TEST_F(InternetSessionTest, EachThreadThatHoldsItsSessionOpensItOnceForAllItsRequests) {
  constexpr int kRequests = 12;
  struct Case {
    const char* label;
    bool holdsSession;
    int openingsPerThread;
  } cases[] = {
      {"held", true, 1},
      // The contrast, also what a thread without an owner gets: a session per request.
      {"not held", false, kRequests},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_openings = 0;
    t_openings = 0;
    const std::size_t before = server_.Requests().size();
    RequestingThread worker(server_.Url("/ok"), kRequests, c.holdsSession);
    ASSERT_TRUE(worker.Start());
    int answeredHere = 0;
    {
      std::optional<InternetSessionOfThisThread> internet;
      if (c.holdsSession) internet.emplace();
      for (int i = 0; i < kRequests; ++i) {
        if (i % 2 == 0 ? RetrieveDataUrl(server_.Url("/ok")) == "1" : ProbeServiceReachable(server_.Url("/ok"))) {
          ++answeredHere;
        }
      }
    }
    ASSERT_EQ(WaitForSingleObject(worker.threadHandle.Get(), 10000), WAIT_OBJECT_0) << "the thread ended";
    EXPECT_EQ(answeredHere, kRequests);
    EXPECT_EQ(worker.answered, kRequests);
    EXPECT_EQ(server_.Requests().size() - before, 2u * kRequests) << "every request reached the server";
    EXPECT_EQ(t_openings, c.openingsPerThread) << "this thread";
    EXPECT_EQ(worker.openings, c.openingsPerThread) << "the other thread";
    EXPECT_EQ(g_openings, 2 * c.openingsPerThread);
  }
}

// A session that could not be opened is not kept as the thread's: the next request opens
// one, and the one after shares it.
TEST_F(InternetSessionTest, AFailedOpeningIsTriedAgainByTheNextRequest) {
  InternetSessionOfThisThread internet;
  t_failOpenings = 1;
  EXPECT_EQ(RetrieveDataUrl(server_.Url("/ok")), "");
  EXPECT_EQ(g_session.internetState.load(), kInternetUnreachable);
  EXPECT_NE(Log().find("[ERROR] RetrieveDataUrl(): InternetOpen() failed [8]\r\n"), std::string::npos) << Log();
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(RetrieveDataUrl(server_.Url("/ok")), "1");
  EXPECT_EQ(RetrieveDataUrl(server_.Url("/ok")), "1");
  EXPECT_EQ(t_openings, 2);
  EXPECT_EQ(server_.Requests().size(), 2u);
}

// A request that its deadline cut, before the answer or inside the body, leaves the
// shared session as good as it was for the thread's next request.
TEST_F(InternetSessionTest, ARequestCutByItsDeadlineLeavesTheSharedSessionUsable) {
  LoopbackHttpServer silent(LoopbackHttpServer::Mode::kSilent);
  LoopbackHttpServer trickle(LoopbackHttpServer::Mode::kTrickle);
  struct Case {
    const char* label;
    LoopbackHttpServer& server;
    const char* logLine;
  } cases[] = {
      {"silent", silent, "[ERROR] RetrieveDataUrl(): InternetOpenUrl() failed [12002]\r\n"},
      {"trickle", trickle, "[ERROR] RetrieveDataUrl(): InternetReadFile() failed [12002]\r\n"},
  };
  InternetSessionOfThisThread internet;
  LimitRequestsOfThisThread(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(RetrieveDataUrl(c.server.Url("/x")), "");
    EXPECT_NE(Log().find(c.logLine), std::string::npos) << Log();
    EXPECT_EQ(RetrieveDataUrl(server_.Url("/ok")), "1");
    EXPECT_EQ(g_session.internetState.load(), kInternetReachable);
  }
  EXPECT_EQ(t_openings, 1);
}

// Close ends the sharing at the owner's documented end: a request after it (a message
// handled late in the shutdown) still works, on a session of its own.
TEST_F(InternetSessionTest, AfterCloseEachRequestOpensItsOwnSession) {
  InternetSessionOfThisThread internet;
  EXPECT_EQ(RetrieveDataUrl(server_.Url("/ok")), "1");
  EXPECT_EQ(RetrieveDataUrl(server_.Url("/ok")), "1");
  EXPECT_EQ(t_openings, 1);
  internet.Close();
  internet.Close();
  EXPECT_EQ(RetrieveDataUrl(server_.Url("/ok")), "1");
  EXPECT_EQ(RetrieveDataUrl(server_.Url("/ok")), "1");
  EXPECT_EQ(t_openings, 3);
}

void CALLBACK IgnoreStatus(HINTERNET, DWORD_PTR, DWORD, LPVOID, DWORD) {}

// Close under a live lease would close a handle that requests below it still use: the
// error is logged and the session stays open for them, then closes with the last one.
// With no lease, the row without the line is the contrast.
TEST_F(InternetSessionTest, CloseWithLeasesAliveLogsItAndLeavesTheSessionToTheLastLease) {
  const std::string line = "[ERROR] InternetSessionOfThisThread::Close(): ";
  for (int leases : {0, 1, 2}) {
    SCOPED_TRACE(leases);
    ASSERT_TRUE(g_session.logFile.Open((folder_.Path() / "log.txt").string()));
    t_openings = 0;
    InternetSessionOfThisThread internet;
    std::optional<InternetSessionLease> held[2];
    for (int i = 0; i < leases; ++i) {
      DWORD error = 0;
      ASSERT_TRUE(held[i].emplace().Open(&IgnoreStatus, error)) << error;
    }
    EXPECT_EQ(internet.LiveLeases(), leases);
    if (leases == 2) {
      EXPECT_EQ(held[0]->Get(), held[1]->Get()) << "one shared session";
    }
    internet.Close();
    EXPECT_EQ(Log().find(line) != std::string::npos, leases > 0) << Log();
    if (leases > 0) {
      EXPECT_NE(Log().find(line + std::to_string(leases) + " request(s) still hold the session"), std::string::npos);
    }
    for (int i = 0; i < leases; ++i) {
      DWORD type = 0;
      DWORD size = sizeof type;
      EXPECT_TRUE(InternetQueryOptionA(held[i]->Get(), INTERNET_OPTION_HANDLE_TYPE, &type, &size)) << GetLastError();
      EXPECT_EQ(type, static_cast<DWORD>(INTERNET_HANDLE_TYPE_INTERNET)) << "still an open session";
    }
    EXPECT_EQ(internet.LiveLeases(), 0) << "no longer shared";
    for (auto& lease : held) lease.reset();
    EXPECT_EQ(RetrieveDataUrl(server_.Url("/ok")), "1") << "a request after it opens its own";
    EXPECT_EQ(t_openings, leases > 0 ? 2 : 1);
    g_session.logFile.Close();
    std::filesystem::remove(folder_.Path() / "log.txt");
  }
  ASSERT_TRUE(g_session.logFile.Open((folder_.Path() / "log.txt").string()));
}

}  // namespace
