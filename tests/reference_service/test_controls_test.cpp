// The "/test/" addresses: journal and remote-log read-back, faults, the loopback rule;
// and the service under requests from several threads at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "reference_service/storage.h"
#include "reference_service/test_controls.h"
#include "test_service.h"

namespace {

using nlohmann::json;
using refsvc_test::kAlice;
using refsvc_test::Query;
using refsvc_test::ServiceTest;

using ControlsTest = ServiceTest;

json JsonBody(ControlsTest& test, const std::string& target) { return json::parse(test.Body(target)); }

TEST_F(ControlsTest, JournalHoldsEachRequestDecodedInOrderButNotTheControlsOwn) {
  Client().Get("/access/api/quillory.php?method=get_item_id&site_name=A+B%2B&site_item_id=%41%zz%&account_id=x"
               "&account_id=y&flag");
  Client().Get("/test/remote-log");
  Client().Get("/no/such/path");
  Client().Post("/account/", "email=a%40b.test&id=X", "application/x-www-form-urlencoded");

  EXPECT_EQ(JsonBody(*this, "/test/journal"), json::parse(R"([
    {"method":"GET","path":"/access/api/quillory.php","params":[["method","get_item_id"],["site_name","A B+"],
      ["site_item_id","A%zz%"],["account_id","<redacted>"],["account_id","<redacted>"],["flag",""]]},
    {"method":"GET","path":"/no/such/path","params":[]},
    {"method":"POST","path":"/account/","params":[]}
  ])"));
  // The file journal keeps the raw targets and leaves the controls out as well.
  EXPECT_EQ(refsvc_test::ReadFile(dir_.File("journal.txt")),
            "/access/api/quillory.php?method=get_item_id&site_name=A+B%2B&site_item_id=%41%zz%&account_id=<redacted>"
            "&account_id=<redacted>&flag\n/no/such/path\n/account/\n");

  EXPECT_EQ(Control("/test/clear"), "ok");
  EXPECT_EQ(Body("/test/journal"), "[]");
}

TEST_F(ControlsTest, RemoteLogEntriesReadBackInOrderUntilCleared) {
  for (const char* message : {"CDatabase.GetItem | Exception: a&b", "second"}) {
    Body("/access/api/web-logs.php" + Query({{"method", "insert_log"}, {"app_name", "Quillory"},
                                             {"severity", "Error"}, {"message", message}, {"app_version", "1.21.0"}}));
  }
  const json entries = JsonBody(*this, "/test/remote-log");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].at("severity"), "Error");
  EXPECT_EQ(entries[0].at("message"), "CDatabase.GetItem | Exception: a&b");
  EXPECT_EQ(entries[0].at("app_name"), "Quillory");
  EXPECT_EQ(entries[1].at("message"), "second");

  Control("/test/clear");
  EXPECT_EQ(Body("/test/remote-log"), "[]");
  EXPECT_TRUE(Data().RemoteLogEntries().empty());
}

TEST_F(ControlsTest, AFaultReplacesTheAnswerOfItsMethodOnlyAndTheMethodDoesNotRun) {
  const std::string insert = "/access/api/quillory.php" + Query({{"method", "insert_item"}, {"account_id", kAlice},
                                                                 {"site_type", "store"}, {"site_name", "Shop"},
                                                                 {"site_item_id", "42"}});
  const std::string sites = "/access/api/quillory.php" + Query({{"method", "get_supported_sites"}, {"account_id", kAlice}});
  const std::string version = "/access/get-current-version.php?id=quillory&version=1.21.0";
  const struct {
    std::string method, query, target;
    int status;
    std::string body;
  } cases[] = {
      {"insert_item", "&status=200&body=" + refsvc_test::PercentEncode("[1,{\"a\":\"b\"}] &+"), insert, 200,
       "[1,{\"a\":\"b\"}] &+"},
      {"insert_item", "&body=", insert, 200, ""},
      {"insert_item", "&status=500", insert, 500, ""},
      {"insert_item", "&status=404", insert, 404, ""},  // not turned into the service's 404 page
      {"get_current_version", "&body=2.0.0", version, 200, "2.0.0"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Control("/test/fault?method=" + c.method + c.query), "ok") << c.query;
    const auto result = Client().Get(c.target.c_str());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << c.query;
    EXPECT_EQ(result->body, c.body) << c.query;
    EXPECT_EQ(Body(sites), R"(["films.test/","shop.test/"])");  // other methods answer as ever
  }
  EXPECT_TRUE(Data().ItemsOf(kAlice).empty());
  // Faulted requests are journalled like any other.
  EXPECT_EQ(JsonBody(*this, "/test/journal").size(), 2 * std::size(cases));

  Control("/test/clear-fault?method=insert_item");
  EXPECT_EQ(Body(insert).size(), 32u);
  EXPECT_EQ(Body(version), "2.0.0");
  Control("/test/clear");
  EXPECT_EQ(Body(version), "1.22.0");
}

TEST_F(ControlsTest, ADelayAloneHoldsBackTheRealAnswer) {
  ASSERT_EQ(Control("/test/fault?method=get_supported_sites&delay_ms=300"), "ok");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Api({{"method", "get_supported_sites"}, {"account_id", kAlice}}), R"(["films.test/","shop.test/"])");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(ControlsTest, StoppingTheServiceCutsAPendingDelayShort) {
  ASSERT_EQ(Control("/test/fault?method=get_item&delay_ms=60000"), "ok");
  std::thread waiting([client = Client()]() mutable { client.Get("/access/api/quillory.php?method=get_item&item_id=1"); });
  while (JsonBody(*this, "/test/journal").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto start = std::chrono::steady_clock::now();
  service_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  waiting.join();
}

TEST_F(ControlsTest, FaultSettingsOutsideTheirRangeAreRefused) {
  for (const char* query : {"", "?method=get_item", "?method=get_item&status=abc", "?method=get_item&status=99",
                            "?method=get_item&status=600", "?method=get_item&delay_ms=-1",
                            "?method=get_item&delay_ms=60001", "?status=500"}) {
    const auto result = Client().Post((std::string("/test/fault") + query).c_str());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400) << query;
  }
  EXPECT_EQ(Client().Post("/test/clear-fault")->status, 400);
  EXPECT_EQ(Api({{"method", "get_item"}, {"item_id", "1"}}), "");
}

// Every control, with the verb it takes.
struct ControlRequest {
  const char* verb;
  const char* target;
};
const ControlRequest kEveryControl[] = {
    {"GET", "/test/journal"},
    {"GET", "/test/remote-log"},
    {"POST", "/test/fault?method=get_item&status=500"},
    {"POST", "/test/clear-fault?method=get_item"},
    {"POST", "/test/clear"},
};

httplib::Result Send(httplib::Client& client, const ControlRequest& request, const httplib::Headers& headers) {
  return std::string(request.verb) == "GET" ? client.Get(request.target, headers)
                                            : client.Post(request.target, headers, std::string(), "text/plain");
}

// Requests that a page in a browser on this machine, or a proxy, could make: a name of
// its own resolved to loopback (Host), a cross-site fetch or form (Origin,
// Sec-Fetch-Site), a forwarded request.
TEST_F(ControlsTest, RequestsFromAnotherSiteOrThroughAProxyAreRefused) {
  const std::string port = std::to_string(service_->Port());
  const std::vector<httplib::Headers> refused = {
      {{"Host", "attacker.example:" + port}},
      {{"Host", "localhost.attacker.example"}},
      {{"Host", "127.0.0.1"}},
      {{"Host", "127.0.0.1:1"}},
      {{"Origin", "http://attacker.example"}},
      {{"Origin", "null"}},
      {{"Origin", "http://127.0.0.1:1"}},
      {{"Origin", "https://127.0.0.1:" + port}},
      {{"Sec-Fetch-Site", "cross-site"}},
      {{"Sec-Fetch-Site", "same-site"}},
      {{"X-Forwarded-For", "203.0.113.9"}},
      {{"Forwarded", "for=203.0.113.9"}},
      {{"X-Real-IP", "203.0.113.9"}},
  };
  for (const auto& headers : refused) {
    for (const ControlRequest& control : kEveryControl) {
      httplib::Client client = Client();
      const auto result = Send(client, control, headers);
      ASSERT_TRUE(result);
      EXPECT_EQ(result->status, 403) << headers.begin()->first << ": " << headers.begin()->second << " "
                                     << control.target;
    }
  }
  EXPECT_FALSE(service_->Service().Controls()->FaultFor("get_item"));
  // The same requests from the service's own origin are served.
  const std::vector<httplib::Headers> allowed = {
      {},
      {{"Origin", "http://127.0.0.1:" + port}, {"Sec-Fetch-Site", "same-origin"}},
      {{"Sec-Fetch-Site", "none"}},
  };
  for (const auto& headers : allowed) {
    for (const ControlRequest& control : kEveryControl) {
      httplib::Client client = Client();
      const auto result = Send(client, control, headers);
      ASSERT_TRUE(result);
      EXPECT_EQ(result->status, 200) << control.target;
    }
  }
}

TEST_F(ControlsTest, ControlsThatChangeStateRefuseGet) {
  for (const char* target : {"/test/fault?method=get_item&status=500", "/test/clear-fault?method=get_item",
                             "/test/clear"}) {
    const auto result = Client().Get(target);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 405) << target;
    EXPECT_EQ(result->get_header_value("Allow"), "POST");
  }
  EXPECT_FALSE(service_->Service().Controls()->FaultFor("get_item"));
  // Parameters may also come as a form body.
  EXPECT_EQ(Client().Post("/test/fault", "method=get_item&status=503", "application/x-www-form-urlencoded")->status,
            200);
  EXPECT_EQ(Client().Get("/access/api/quillory.php?method=get_item&item_id=1")->status, 503);
}

TEST_F(ControlsTest, WithoutTheOptionThereAreNoControlsAndNoMemoryJournal) {
  Start(refsvc::Options());
  EXPECT_EQ(service_->Service().Controls(), nullptr);
  for (const ControlRequest& control : kEveryControl) {
    httplib::Client client = Client();
    const auto result = Send(client, control, {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404) << control.target;
  }
  EXPECT_EQ(Api({{"method", "get_item"}, {"item_id", "1"}}), "");
}

TEST_F(ControlsTest, NoJournalHoldsASignInIdOrAToken) {
  Client().Get("/access/api/web-account.php?method=get_account_id&reg_email=alice%40example.test&reg_id=ALICE1"
               "&app_version=1.21.0");
  Client().Get("/access/api/web-account.php?reg%5Fid=ALICE1&method=get_account_id&reg_email=a&reg_id=");
  const std::string itemId = Api({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "store"},
                                  {"site_name", "Shop"}, {"site_item_id", "9"}});
  ASSERT_FALSE(itemId.empty());
  Client().Get(("/access/api/quillory.php?method=get_item&item%5Fid=" + itemId).c_str());
  Client().Post("/account/?id=ALICE1", "email=alice%40example.test&id=ALICE1", "application/x-www-form-urlencoded");
  Client().Get("/access/get-file.php?id=quillory");  // "id" is the product there, not a credential

  EXPECT_EQ(JsonBody(*this, "/test/journal"), json::parse(R"([
    {"method":"GET","path":"/access/api/web-account.php","params":[["method","get_account_id"],
      ["reg_email","alice@example.test"],["reg_id","<redacted>"],["app_version","1.21.0"]]},
    {"method":"GET","path":"/access/api/web-account.php","params":[["reg_id","<redacted>"],
      ["method","get_account_id"],["reg_email","a"],["reg_id",""]]},
    {"method":"GET","path":"/access/api/quillory.php","params":[["method","insert_item"],["account_id","<redacted>"],
      ["site_type","store"],["site_name","Shop"],["site_item_id","9"]]},
    {"method":"GET","path":"/access/api/quillory.php","params":[["method","get_item"],["item_id","<redacted>"]]},
    {"method":"POST","path":"/account/","params":[["id","<redacted>"]]},
    {"method":"GET","path":"/access/get-file.php","params":[["id","quillory"]]}
  ])"));
  const std::string file = refsvc_test::ReadFile(dir_.File("journal.txt"));
  EXPECT_EQ(file,
            "/access/api/web-account.php?method=get_account_id&reg_email=alice%40example.test&reg_id=<redacted>"
            "&app_version=1.21.0\n"
            "/access/api/web-account.php?reg%5Fid=<redacted>&method=get_account_id&reg_email=a&reg_id=\n"
            "/access/api/quillory.php?method=insert_item&account_id=<redacted>&site_type=store&site_name=Shop"
            "&site_item_id=9\n"
            "/access/api/quillory.php?method=get_item&item%5Fid=<redacted>\n"
            "/account/?id=<redacted>\n"
            "/access/get-file.php?id=quillory\n");
  for (const std::string& secret : {std::string("ALICE1"), std::string(kAlice), itemId}) {
    EXPECT_EQ(file.find(secret), std::string::npos) << secret;
  }
  // A name escaped in a way the decoder does not read is no credential to the handler
  // either: no sign-in happens, so there is nothing to hide.
  const auto unread = Client().Get("/access/api/web-account.php?method=get_account_id&reg_email=a&reg%u005Fid=X");
  ASSERT_TRUE(unread);
  EXPECT_EQ(unread->status, 400);
  EXPECT_EQ(unread->body, "missing parameter: reg_id");
}

// An address of this machine other than loopback; empty when it has none.
std::string NonLoopbackAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::string();
  std::string found;
  for (ifaddrs* entry = list; entry && found.empty(); entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
    if (std::string(text).rfind("127.", 0) != 0) found = text;
  }
  freeifaddrs(list);
  return found;
}

TEST(Controls, AnswerOnlyToTheLoopbackAddress) {
  const std::string address = NonLoopbackAddress();
  if (address.empty()) GTEST_SKIP() << "this machine has no address but loopback";
  refsvc_test::TempDir dir;
  refsvc::Options options = refsvc_test::WithControls();
  options.databasePath = dir.File("data.sqlite3").string();
  refsvc_test::RunningService service(options, "0.0.0.0");

  httplib::Client remote(address, service.Port());
  for (const ControlRequest& control : kEveryControl) {
    // Even with a Host that names loopback, as a test's own request would.
    const auto refused = Send(remote, control, {{"Host", "127.0.0.1:" + std::to_string(service.Port())}});
    ASSERT_TRUE(refused) << control.target;
    EXPECT_EQ(refused->status, 403) << control.target;
  }
  const auto served = remote.Get("/access/internet-check.php");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->body, "ok");
  EXPECT_FALSE(service.Service().Controls()->FaultFor("get_item"));
  const auto local = service.Client().Get("/test/journal");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->status, 200);
}

TEST(Controls, LoopbackAddresses) {
  for (const char* address : {"127.0.0.1", "::1", "::ffff:127.0.0.1"}) EXPECT_TRUE(refsvc::IsLoopbackAddress(address));
  for (const char* address : {"127.0.0.2", "10.0.0.1", "::ffff:10.0.0.1", "", "0.0.0.0"}) {
    EXPECT_FALSE(refsvc::IsLoopbackAddress(address)) << address;
  }
}

// One GET on a connection of its own: status and body; status 0 when the exchange
// failed. Plain sockets keep the HTTP library's client, whose shared internals
// ThreadSanitizer flags when several clients run at once, out of the concurrent test.
struct RawAnswer {
  int status = 0;
  std::string body;
};

// `source`: the loopback address to send from (each its own client).
RawAnswer RawGet(int port, const std::string& target, const char* source = "127.0.0.1") {
  RawAnswer answer;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return answer;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
    close(fd);
    return answer;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string response;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) response.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(fd);
  const std::size_t headerEnd = response.find("\r\n\r\n");
  if (response.rfind("HTTP/1.1 ", 0) != 0 || headerEnd == std::string::npos) return answer;
  answer.status = std::stoi(response.substr(9, 3));
  answer.body = response.substr(headerEnd + 4);
  return answer;
}

// Several clients at once, each inserting, changing, reading and deleting its own items,
// all inserting one shared item, and logging: every answer must be the right one. Each
// sends from its own address, as its own client of the remote log's budget.
TEST_F(ControlsTest, ConcurrentClientsEachGetConsistentAnswers) {
  // Far more writes to one account than its budget allows a minute: not this test's subject.
  refsvc::Options options = refsvc_test::WithControls();
  options.accountWrites.maxFailures = 100000;
  Start(options);
  constexpr int kThreads = 6;
  constexpr int kRounds = 40;
  std::vector<std::string> sharedIds(kThreads);
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const int port = service_->Port();
      const std::string source = "127.0.0." + std::to_string(10 + t);
      const auto api = [port](std::initializer_list<std::pair<std::string, std::string>> params) {
        const RawAnswer answer = RawGet(port, "/access/api/quillory.php" + Query(params));
        return answer.status == 200 ? answer.body : std::string("<failed>");
      };
      for (int round = 0; round < kRounds; ++round) {
        const std::string own = std::to_string(t) + "-" + std::to_string(round);
        const std::string itemId = api({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "media"},
                                        {"site_name", "Films"}, {"site_item_id", own}});
        const std::string metadata = "{\"title\":\"" + own + "\"}";
        wrong[t] += api({{"method", "update_item_metadata"}, {"item_id", itemId}, {"metadata", metadata}}) != "ok";
        const std::string item = api({{"method", "get_item"}, {"item_id", itemId}});
        wrong[t] += item == "<failed>" || json::parse(item).at("metadata") != metadata;
        const std::string shared = api({{"method", "insert_item"}, {"account_id", kAlice}, {"site_type", "store"},
                                        {"site_name", "Shop"}, {"site_item_id", "7"}});
        if (sharedIds[t].empty()) sharedIds[t] = shared;
        wrong[t] += shared != sharedIds[t];
        wrong[t] += RawGet(port,
                           "/access/api/web-logs.php" + Query({{"method", "insert_log"}, {"app_name", "Quillory"},
                                                              {"severity", "Error"}, {"message", own}}),
                           source.c_str())
                        .status != 200;
        if (round % 10 == 0) wrong[t] += RawGet(port, "/test/journal").status != 200;
        wrong[t] += api({{"method", "delete_item"}, {"item_id", itemId}}) != "ok";
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_EQ(sharedIds[t], sharedIds[0]);
  }
  const auto items = Data().ItemsOf(kAlice);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].itemId, sharedIds[0]);
  EXPECT_EQ(Data().RemoteLogEntries().size(), static_cast<std::size_t>(kThreads * kRounds));
}

}  // namespace
