#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "core/log.h"
#include "core/session_state.h"
#include "service/http_retrieval.h"
#include "service/internet_probe_win.h"
#include "service/internet_request_win.h"
#include "core/thread_win.h"
#include "tests/support/loopback_http_server_win.h"
#include "tests/support/read_text_file.h"
#include "tests/support/temp_folder.h"

namespace {

class HttpRetrievalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logPath_ = folder_.Path() / "log.txt";
    ASSERT_TRUE(g_session.logFile.Open(logPath_.string()));
    g_session.internetState = kInternetUnknown;
  }
  void TearDown() override { g_session.logFile.Close(); }

  std::string Log() { return ReadBinaryFile(logPath_); }

  TempFolder folder_;
  std::filesystem::path logPath_;
  LoopbackHttpServer server_;
};

TEST_F(HttpRetrievalTest, SuccessfulAnswersReturnTheirBody) {
  std::string big;
  for (int i = 0; i < 3000; ++i) big += static_cast<char>('a' + i % 26);
  struct Case {
    const char* path;
    std::string body;
  } cases[] = {{"/text", "account-42"}, {"/empty", ""}, {"/big", big}};
  for (const Case& c : cases) {
    server_.Set(c.path, {200, c.body});
    g_session.internetState = kInternetUnknown;
    EXPECT_EQ(RetrieveDataUrl(server_.Url(c.path)), c.body) << c.path;
    EXPECT_EQ(g_session.internetState.load(), kInternetReachable) << c.path;
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(HttpRetrievalTest, ErrorStatusGivesEmptyBodyAndOneLineLeavingTheState) {
  for (int status : {404, 500}) {
    const std::string path = "/status" + std::to_string(status);
    server_.Set(path, {status, "error page"});
    g_session.internetState = kInternetReachable;
    EXPECT_EQ(RetrieveDataUrl(server_.Url(path)), "");
    EXPECT_EQ(g_session.internetState.load(), kInternetReachable);
  }
  const std::string log = Log();
  EXPECT_NE(log.find("[ERROR] RetrieveDataUrl(): InternetReadFile() failed [status code = 404]\r\n"), std::string::npos);
  EXPECT_NE(log.find("[ERROR] RetrieveDataUrl(): InternetReadFile() failed [status code = 500]\r\n"), std::string::npos);
}

TEST_F(HttpRetrievalTest, ZeroByteEndsTheTextOfItsReadOnly) {
  server_.Set("/short", {200, std::string("abc\0def", 7)});
  EXPECT_EQ(RetrieveDataUrl(server_.Url("/short")), "abc");

  // The first 1,024-byte read stops at its zero byte; the next read is still appended.
  std::string body(1024, 'x');
  body[10] = '\0';
  body += "tail";
  server_.Set("/long", {200, body});
  EXPECT_EQ(RetrieveDataUrl(server_.Url("/long")), std::string(10, 'x') + "tail");
}

TEST_F(HttpRetrievalTest, RefusedConnectionMarksUnreachableUntilARequestSucceeds) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/x";
  EXPECT_EQ(RetrieveDataUrl(refused), "");
  EXPECT_EQ(g_session.internetState.load(), kInternetUnreachable);
  EXPECT_NE(Log().find("[ERROR] RetrieveDataUrl(): InternetOpenUrl() failed [12029]\r\n"), std::string::npos);

  server_.Set("/ok", {200, "1"});
  EXPECT_EQ(RetrieveDataUrl(server_.Url("/ok")), "1");
  EXPECT_EQ(g_session.internetState.load(), kInternetReachable);
}

TEST_F(HttpRetrievalTest, EveryCallReachesTheServer) {
  server_.Set("/same", {200, "v"});
  RetrieveDataUrl(server_.Url("/same?q=1"));
  RetrieveDataUrl(server_.Url("/same?q=1"));
  EXPECT_EQ(server_.Requests().size(), 2u);
}

// A real failure keeps its own number, also on a thread whose requests are bounded.
TEST_F(HttpRetrievalTest, ARefusedConnectionUnderALimitIsNoTimeOut) {
  LimitRequestsOfThisThread(2000);
  EXPECT_EQ(RetrieveDataUrl("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/x"), "");
  LimitRequestsOfThisThread(0);
  EXPECT_NE(Log().find("[ERROR] RetrieveDataUrl(): InternetOpenUrl() failed [12029]\r\n"), std::string::npos);
  EXPECT_EQ(Log().find("12002"), std::string::npos);
}

// Whether anything came back at all: an answer of any status did, a refused connection
// or a service that never answers did not.
TEST_F(HttpRetrievalTest, AnsweredSaysWhetherAnythingCameBack) {
  LoopbackHttpServer silent(LoopbackHttpServer::Mode::kSilent);
  server_.Set("/ok", {200, "1"});
  server_.Set("/missing", {404, "no"});
  struct Case {
    const char* label;
    std::string url;
    bool answered;
  } cases[] = {
      {"200", server_.Url("/ok"), true},
      {"404", server_.Url("/missing"), true},
      {"refused", "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/x", false},
      {"silent", silent.Url("/x"), false},
  };
  LimitRequestsOfThisThread(1000);
  for (const Case& c : cases) {
    bool answered = !c.answered;
    RetrieveDataUrl(c.url, answered);
    EXPECT_EQ(answered, c.answered) << c.label;
  }
  LimitRequestsOfThisThread(0);
}

void WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 250 && !done(); ++i) Sleep(20);
}

// A service that accepts and never answers, or one that answers a byte every half second
// (which would reset any receive time-out), holds a thread that limited its requests no
// longer than the limit in all; the connection is closed by then, and WinINet lets go of
// the request afterwards. Answers that come in time still arrive whole.
TEST_F(HttpRetrievalTest, AServiceThatNeverFinishesHoldsALimitedThreadNoLongerThanItsLimit) {
  constexpr unsigned kLimitMs = 2000;
  constexpr unsigned kSlackMs = 1000;  // scheduling under a loaded machine
  LoopbackHttpServer silent(LoopbackHttpServer::Mode::kSilent);
  LoopbackHttpServer trickle(LoopbackHttpServer::Mode::kTrickle);
  server_.Set("/ok", {200, "1"});
  LimitRequestsOfThisThread(kLimitMs);
  struct Case {
    const char* label;
    LoopbackHttpServer& server;
    std::function<bool()> givesUp;
    const char* logLine;
    bool marksUnreachable;  // RetrieveDataUrl's state; the probe leaves it to its caller
  } cases[] = {
      {"RetrieveDataUrl, silent", silent,
       [&] { return RetrieveDataUrl(silent.Url("/access/get-account.php")).empty(); },
       "[ERROR] RetrieveDataUrl(): InternetOpenUrl() failed [12002]\r\n", true},
      {"probe, silent", silent, [&] { return !ProbeServiceReachable(silent.Url("/access/internet-check.php")); },
       nullptr, false},
      // The first read never fills: it fails, and nothing at all came back.
      {"RetrieveDataUrl, trickle", trickle,
       [&] { return RetrieveDataUrl(trickle.Url("/access/get-account.php")).empty(); },
       "[ERROR] RetrieveDataUrl(): InternetReadFile() failed [12002]\r\n", true},
  };
  for (const Case& c : cases) {
    g_session.internetState = kInternetReachable;
    const std::size_t heldBefore = c.server.HeldMs().size();
    const ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(c.givesUp()) << c.label;
    EXPECT_LE(GetTickCount64() - start, kLimitMs + kSlackMs) << c.label;
    WaitUntil([&] { return c.server.HeldMs().size() > heldBefore; });
    const std::vector<unsigned> held = c.server.HeldMs();
    ASSERT_EQ(held.size(), heldBefore + 1) << c.label << ": the connection is closed";
    EXPECT_LE(held.back(), kLimitMs + kSlackMs) << c.label;
    if (c.logLine != nullptr) {
      EXPECT_NE(Log().find(c.logLine), std::string::npos) << c.label << "\n" << Log();
    }
    if (c.marksUnreachable) {
      EXPECT_EQ(g_session.internetState.load(), kInternetUnreachable) << c.label;
    }
  }
  EXPECT_EQ(RetrieveDataUrl(server_.Url("/ok")), "1");
  LimitRequestsOfThisThread(0);
  WaitUntil([] { return InternetRequest::Outstanding() == 0; });
  EXPECT_EQ(InternetRequest::Outstanding(), 0) << "WinINet closed every handle it was given up on";
}

// A later read that fails keeps all the text that came, the bytes of its own included:
// the first read fills at once, the second gets the rest of the head start and a few
// trickled bytes before the limit ends it.
TEST_F(HttpRetrievalTest, ALaterFailedReadKeepsAllThatCameAndTheServiceCountsAsReachable) {
  constexpr unsigned kLimitMs = 2000;
  LoopbackHttpServer trickle(LoopbackHttpServer::Mode::kTrickle);
  const std::string head(1500, 'h');
  trickle.Set("/access/get-account.php", {200, head});
  g_session.internetState = kInternetUnknown;
  LimitRequestsOfThisThread(kLimitMs);
  const std::string text = RetrieveDataUrl(trickle.Url("/access/get-account.php"));
  LimitRequestsOfThisThread(0);
  ASSERT_GE(text.size(), head.size()) << "the second read's bytes were dropped";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(head.size()), std::string(text.size() - head.size(), 'x'));
  EXPECT_LE(text.size(), head.size() + 2 * kLimitMs / 500);
  EXPECT_EQ(g_session.internetState.load(), kInternetReachable);
  EXPECT_NE(Log().find("[ERROR] RetrieveDataUrl(): InternetReadFile() failed [12002]\r\n"), std::string::npos) << Log();
}

// The worker's requests end as soon as the worker is stopped, and a stopped worker asks
// nothing more.
class RequestingThread : public CThread {
 public:
  explicit RequestingThread(std::string url) : url_(std::move(url)) {}
  std::atomic<ULONGLONG> returnedAt{0};
  std::atomic<int> requestsReturned{0};

 protected:
  DWORD Run() override {
    RetrieveDataUrl(url_);
    returnedAt = GetTickCount64();
    ++requestsReturned;
    RetrieveDataUrl(url_);
    ++requestsReturned;
    return 0;
  }

 private:
  const std::string url_;
};

TEST_F(HttpRetrievalTest, StoppingTheThreadEndsItsRequestAtOnce) {
  LoopbackHttpServer silent(LoopbackHttpServer::Mode::kSilent);
  RequestingThread worker(silent.Url("/access/api/quillory.php"));
  ASSERT_TRUE(worker.Start());
  WaitUntil([&] { return silent.Requests().size() == 1; });
  ASSERT_EQ(silent.Requests().size(), 1u);
  const ULONGLONG stoppedAt = GetTickCount64();
  worker.Stop();
  WaitUntil([&] { return worker.requestsReturned == 2; });
  ASSERT_EQ(worker.requestsReturned, 2);
  EXPECT_LE(worker.returnedAt - stoppedAt, 1000u) << "not the 45 s of a worker's request";
  EXPECT_EQ(silent.Accepted(), 1) << "the stopped thread asked nothing more";
  EXPECT_NE(Log().find("[ERROR] RetrieveDataUrl(): InternetOpenUrl() failed [12002]\r\n"), std::string::npos);
}

}  // namespace
