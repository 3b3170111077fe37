#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/log.h"
#include "core/session_state.h"
#include "service/http_retrieval.h"
#include "service/internet_probe_win.h"
#include "tests/support/loopback_http_server_win.h"
#include "tests/support/silent_server_win.h"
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

// A service that accepts and never answers holds a thread that limited its requests no
// longer than the limit, connection and wait together, for every kind of request; the
// connection is closed by then. Answers that come in time still arrive whole.
TEST_F(HttpRetrievalTest, AServiceThatNeverAnswersHoldsALimitedThreadNoLongerThanItsLimit) {
  constexpr unsigned kLimitMs = 2000;
  constexpr unsigned kSlackMs = 1000;  // scheduling under a loaded machine
  SilentServer silent;
  server_.Set("/ok", {200, "1"});
  LimitRequestsOfThisThread(kLimitMs);
  struct Case {
    const char* label;
    std::function<bool()> givesUp;
  } cases[] = {
      {"RetrieveDataUrl", [&] { return RetrieveDataUrl(silent.Url("/access/get-account.php")).empty(); }},
      {"probe", [&] { return !ProbeServiceReachable(silent.Url("/access/internet-check.php")); }},
  };
  for (const Case& c : cases) {
    const ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(c.givesUp()) << c.label;
    EXPECT_LE(GetTickCount64() - start, kLimitMs + kSlackMs) << c.label;
  }
  EXPECT_EQ(RetrieveDataUrl(server_.Url("/ok")), "1");
  LimitRequestsOfThisThread(0);

  for (int i = 0; i < 50 && silent.HeldMs().size() < 2; ++i) Sleep(20);
  const std::vector<unsigned> held = silent.HeldMs();
  EXPECT_EQ(silent.Accepted(), 2);
  ASSERT_EQ(held.size(), 2u);
  for (unsigned ms : held) EXPECT_LE(ms, kLimitMs + kSlackMs);
  EXPECT_NE(Log().find("[ERROR] RetrieveDataUrl(): InternetOpenUrl() failed ["), std::string::npos);
}

}  // namespace
