// What the HTTP layer allows one client, each limit at and just past its value, sent as
// raw bytes; and that clients holding connections open hold up no one else.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "raw_connection.h"
#include "reference_service/http_server.h"
#include "reference_service/test_controls.h"
#include "test_service.h"

namespace {

using namespace std::chrono_literals;
using refsvc_test::RawConnection;
using refsvc_test::ServiceTest;
using refsvc_test::StatusOf;

using HttpLimitsTest = ServiceTest;

constexpr char kProbeLine[] = "GET /access/internet-check.php HTTP/1.1\r\n";

// The status the service answers to these exact bytes; 0 for no answer.
int StatusFor(int port, const std::string& request) {
  RawConnection connection(port);
  connection.Send(request);
  return StatusOf(connection.Receive());
}

// A probe whose request line and headers take exactly `bytes` bytes.
std::string HeadOfSize(std::size_t bytes) {
  const std::string start = std::string(kProbeLine) + "Host: 127.0.0.1\r\nX-Pad: ";
  return start + std::string(bytes - start.size() - 4, 'p') + "\r\n\r\n";
}

// A probe with `lines` header lines, Host among them.
std::string HeadWithLines(int lines) {
  std::string request = std::string(kProbeLine) + "Host: 127.0.0.1\r\n";
  for (int line = 1; line < lines; ++line) request += "X-L" + std::to_string(line) + ": v\r\n";
  return request + "\r\n";
}

std::string ChunkedPost(std::size_t bodyBytes) {
  std::string request = "POST /account/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                        "Transfer-Encoding: chunked\r\n\r\n";
  const std::size_t first = std::min<std::size_t>(bodyBytes, 0x10000);
  request += "10000\r\n" + std::string(first, 'b') + "\r\n";
  if (bodyBytes > first) request += "1\r\nb\r\n";
  return request + "0\r\n\r\n";
}

TEST_F(HttpLimitsTest, RequestHeadsAtTheLimitAreServedAndJustPastItRefused) {
  const int port = service_->Port();
  const std::string targetStart = "/access/internet-check.php?pad=";
  const auto withTarget = [&](std::size_t bytes) {
    return "GET " + targetStart + std::string(bytes - targetStart.size(), 't') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  };
  // Each parameter takes room of its own in the library's memory pool.
  const auto withParameters = [](int count) {
    std::string target = "/access/internet-check.php?";
    for (int i = 0; i < count; ++i) target += "a&";
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  };
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"target of 8 KiB", withTarget(8 * 1024), 200},
      {"target of 8 KiB + 1", withTarget(8 * 1024 + 1), 414},
      {"target of as many parameters as there is room for", withParameters(refsvc::kParametersWithRoom), 200},
      // The pool stays small: thousands of parameters find no room (no answer).
      {"target of 4,000 parameters", withParameters(4000), 0},
      {"head of 16 KiB", HeadOfSize(16 * 1024), 200},
      {"head of 16 KiB + 1", HeadOfSize(16 * 1024 + 1), 431},
      {"100 header lines", HeadWithLines(100), 200},
      {"101 header lines", HeadWithLines(101), 431},
      {"body encoded as identity", std::string(kProbeLine) + "Host: 127.0.0.1\r\nContent-Encoding: identity\r\n\r\n", 200},
      {"gzip-encoded body", std::string(kProbeLine) + "Host: 127.0.0.1\r\nContent-Encoding: gzip\r\n\r\n", 415},
      {"chunked body of 64 KiB", ChunkedPost(64 * 1024), 200},
      {"chunked body of 64 KiB + 1", ChunkedPost(64 * 1024 + 1), 413},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusFor(port, c.request), c.status) << c.what;
}

TEST_F(HttpLimitsTest, HugeRequestsAreRefusedLongBeforeTheyAreRead) {
  const int port = service_->Port();
  constexpr std::size_t kHuge = 128u << 20;
  // How much of each the service took before its answer: the socket buffers on both
  // sides, not the request.
  constexpr std::size_t kTakenAtMost = 16u << 20;
  struct Case {
    const char* what;
    std::string head;
    char filler;
    int status;
  };
  const Case cases[] = {
      {"request line", "GET /", 'a', 414},
      {"header line", std::string(kProbeLine) + "Host: 127.0.0.1\r\nX-Long: ", 'h', 431},
      {"declared body", "POST /account/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 134217728\r\n\r\n", 'b', 413},
      {"chunked body", "POST /account/ HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n8000000\r\n",
       'b', 413},
  };
  for (const Case& c : cases) {
    RawConnection connection(port);
    const std::size_t taken = connection.SendFiller(c.head, kHuge, c.filler);
    EXPECT_LT(taken, kTakenAtMost) << c.what;
    EXPECT_EQ(StatusOf(connection.Receive()), c.status) << c.what;
  }
  // Many short header lines fill the head as one long one does.
  std::string lines = std::string(kProbeLine) + "Host: 127.0.0.1\r\n";
  for (int line = 0; line < 20000; ++line) lines += "X-A: b\r\n";
  EXPECT_EQ(StatusFor(port, lines + "\r\n"), 431);
}

TEST_F(HttpLimitsTest, ARefusedBodyChangesNothing) {
  const auto fault = Client().Post("/test/fault?method=get_item&status=500", {{"Content-Encoding", "gzip"}},
                                   std::string("x"), "text/plain");
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->status, 415);
  EXPECT_FALSE(service_->Service().Controls()->FaultFor("get_item"));
  // The same request without the encoding sets the fault.
  EXPECT_EQ(Client().Post("/test/fault?method=get_item&status=500", std::string("x"), "text/plain")->status, 200);
  EXPECT_TRUE(service_->Service().Controls()->FaultFor("get_item"));
}

TEST_F(HttpLimitsTest, ManyRangesGetTheFileOnceAndWhole) {
  const std::string installer(1 << 20, 'i');
  refsvc_test::WriteFile(dir_.File("setup.exe"), installer);
  refsvc::Options options = refsvc_test::WithControls();
  options.installerPath = dir_.File("setup.exe").string();
  Start(options);
  std::string ranges = "bytes=0-";
  for (int i = 1; i < 100; ++i) ranges += ",0-";
  const auto answer = Client().Get("/access/get-file.php?id=quillory", {{"Range", ranges}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, installer);
}

TEST_F(HttpLimitsTest, AConnectionWithoutAWholeRequestByItsDeadlineIsClosed) {
  refsvc::Options options = refsvc_test::WithControls();
  options.http.requestDeadline = 1000ms;
  Start(options);
  const int port = service_->Port();
  // A request finished within its deadline is answered, however slowly it came.
  RawConnection prompt(port);
  ASSERT_TRUE(prompt.Send(kProbeLine));
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(prompt.Send("X-Slow: " + std::to_string(i) + "\r\n"));
  }
  ASSERT_TRUE(prompt.Send("Host: 127.0.0.1\r\n\r\n"));
  EXPECT_EQ(StatusOf(prompt.Receive(1000ms)), 200);

  // A byte every 100 ms: never idle, never done.
  RawConnection trickler(port);
  ASSERT_TRUE(trickler.Send(std::string(kProbeLine) + "Host: 127.0.0.1\r\n"));
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() - start < 4s) {
    closed = !trickler.Send("X") || trickler.ClosedWithin(100ms);
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

// Opens a connection from `source` and has one request answered on it, so that the
// service has counted it before the next is opened; it stays open (kept alive).
std::unique_ptr<RawConnection> Answered(int port, const std::string& source) {
  auto connection = std::make_unique<RawConnection>(port, source);
  connection->Send(std::string(kProbeLine) + "Host: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(StatusOf(connection->Receive(500ms)), 200) << source;
  return connection;
}

bool Refused(int port, const std::string& source) {
  RawConnection connection(port, source);
  connection.Send(std::string(kProbeLine) + "Host: 127.0.0.1\r\n\r\n");
  return StatusOf(connection.Receive(1000ms)) == 0;
}

TEST_F(HttpLimitsTest, ConnectionsAreBoundPerAddressAndInAll) {
  refsvc::Options options = refsvc_test::WithControls();
  options.http.connectionsPerAddress = 3;
  options.http.connections = 6;
  options.http.crowdedRequestDeadline = options.http.requestDeadline;  // all stay open while counted
  Start(options);
  const int port = service_->Port();
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < 3; ++i) open.push_back(Answered(port, "127.0.0.2"));
  EXPECT_TRUE(Refused(port, "127.0.0.2"));
  open.pop_back();  // one closed: its place is free again
  std::this_thread::sleep_for(200ms);
  open.push_back(Answered(port, "127.0.0.2"));
  for (int i = 0; i < 3; ++i) open.push_back(Answered(port, "127.0.0." + std::to_string(3 + i)));
  EXPECT_TRUE(Refused(port, "127.0.0.9"));
  open.clear();
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(Refused(port, "127.0.0.9"));
}

TEST_F(HttpLimitsTest, TricklingClientsDelayNoOtherClient) {
  refsvc::Options options = refsvc_test::WithControls();
  options.http.requestDeadline = 120s;  // they stay open for the whole test
  Start(options);
  const int port = service_->Port();
  const std::string signIn =
      "/access/api/web-account.php?method=get_account_id&reg_email=alice%40example.test&reg_id=ALICE1";
  const std::string page = "/access/api/quillory.php?method=parse_site_information&account_id=alice-account&url=" +
                           refsvc_test::PercentEncode("aHR0cHM6Ly9zaG9wLnRlc3QvcC83");  // https://shop.test/p/7
  const auto timed = [this](const std::string& target, const std::string& expected) {
    const auto start = std::chrono::steady_clock::now();
    const auto answer = Client().Get(target.c_str());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(answer && answer->status == 200 && answer->body.find(expected) != std::string::npos) << target;
    return took;
  };
  const auto usualSignIn = timed(signIn, "alice-account");
  const auto usualPage = timed(page, "\"site_item_id\":\"7\"");

  // 300 connections from 30 addresses in three networks, each sending its request a
  // byte at a time.
  std::vector<std::unique_ptr<RawConnection>> tricklers;
  for (int i = 0; i < 300; ++i) {
    tricklers.push_back(std::make_unique<RawConnection>(
        port, "127.0." + std::to_string(1 + i / 100) + "." + std::to_string(1 + i / 10 % 10)));
    ASSERT_TRUE(tricklers.back()->Send(std::string(kProbeLine) + "Host: 127.0.0.1\r\n")) << i;
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (auto& connection : tricklers) connection->Send("X");
      std::this_thread::sleep_for(50ms);
    }
  });
  std::this_thread::sleep_for(300ms);
  const auto signInNow = timed(signIn, "alice-account");
  const auto pageNow = timed(page, "\"site_item_id\":\"7\"");
  done = true;
  trickle.join();
  // Their usual time, with room for a loaded machine; the layer that gave each
  // connection a thread made the sign-in wait 15 s here.
  const auto bound = [](std::chrono::steady_clock::duration usual) { return 4 * usual + 500ms; };
  EXPECT_LT(signInNow, bound(usualSignIn));
  EXPECT_LT(pageNow, bound(usualPage));
  // They really were all held open, and still are.
  int stillOpen = 0;
  for (auto& connection : tricklers) stillOpen += connection->Send("X") && !connection->ClosedWithin(1ms);
  EXPECT_EQ(stillOpen, 300);
}

// The head of a request that never ends: the connection waits for the rest.
std::unique_ptr<RawConnection> Waiting(int port, const std::string& source) {
  auto connection = std::make_unique<RawConnection>(port, source);
  connection->Send(std::string(kProbeLine) + "Host: 127.0.0.1\r\n");
  return connection;
}

int StillOpen(std::vector<std::unique_ptr<RawConnection>>& connections) {
  int open = 0;
  for (auto& connection : connections) open += connection->Connected() && !connection->ClosedWithin(1ms);
  return open;
}

TEST_F(HttpLimitsTest, AClientWithManyAddressesOfOneNetworkTakesOnlyThatNetworksShare) {
  refsvc::Options options = refsvc_test::WithControls();
  options.http.requestDeadline = 120s;  // none is closed for its deadline or idleness during the test
  options.http.idleSeconds = 120;
  Start(options);
  const int port = service_->Port();
  // 32 connections (each address's bound) from each of 34 addresses of 127.0.1.0/24:
  // more than the 1,000 in all, were they not bound per network.
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int address = 1; address <= 34; ++address) {
    for (int i = 0; i < 32; ++i) held.push_back(Waiting(port, "127.0.1." + std::to_string(address)));
  }
  // Those past the bound are closed as soon as they are accepted (a slow build takes a
  // while to get through them all).
  int open = StillOpen(held);
  for (int pass = 0; pass < 20 && open > 128; ++pass) {
    std::this_thread::sleep_for(250ms);
    open = StillOpen(held);
  }
  EXPECT_EQ(open, 128);
  // Another client is answered at once while they are held.
  httplib::Client client = Client();
  client.set_read_timeout(3, 0);
  const auto answer = client.Get(
      "/access/api/web-account.php?method=get_account_id&reg_email=alice%40example.test&reg_id=ALICE1");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, refsvc_test::kAlice);
  EXPECT_EQ(StillOpen(held), 128);
}

TEST_F(HttpLimitsTest, ConnectionsOpenedSideBySideStayWithinTheAddressBound) {
  const int port = service_->Port();
  // Opened from several threads at once, so that the event threads accept them side
  // by side.
  std::vector<std::unique_ptr<RawConnection>> held(48);
  std::vector<std::thread> openers;
  for (int t = 0; t < 4; ++t) {
    openers.emplace_back([&held, port, t] {
      for (int i = t; i < 48; i += 4) held[i] = Waiting(port, "127.0.0.7");
    });
  }
  for (std::thread& opener : openers) opener.join();
  int open = StillOpen(held);
  for (int pass = 0; pass < 20 && open > 32; ++pass) {
    std::this_thread::sleep_for(250ms);
    open = StillOpen(held);
  }
  EXPECT_EQ(open, 32);
}

TEST(HttpLayer, ServesTlsWithTheGivenCertificateAndKey) {
  refsvc_test::TempDir dir;
  const std::string key = dir.File("key.pem").string();
  const std::string certificate = dir.File("cert.pem").string();
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout '" + key +
                           "' -out '" + certificate + "' 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  refsvc::Options options;
  options.databasePath = dir.File("d.sqlite3").string();
  options.tlsCertificatePath = certificate;
  options.tlsKeyPath = key;
  refsvc_test::RunningService service(options);
  httplib::SSLClient client("127.0.0.1", service.Port());
  client.set_connection_timeout(5);
  client.set_read_timeout(5);
  client.enable_server_certificate_verification(false);  // a name check, not this test's subject
  const auto answer = client.Get("/access/internet-check.php");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "ok");
  // Plain HTTP on the same port gets no HTTP answer.
  EXPECT_EQ(StatusFor(service.Port(), std::string(kProbeLine) + "Host: 127.0.0.1\r\n\r\n"), 0);
}

}  // namespace
