// Load figures for the reference service: eight clients on loopback, each sending the
// client's busiest requests in turn (sign-in, page identification, item insertion,
// metadata write), against the service, against its HTTP layer with a handler that only
// answers "ok" (the layer), and against libmicrohttpd itself set up the same way with such
// a handler (the floor). Prints requests per second and median and 99th-percentile
// latency per request kind.
//   quillory-service-bench SEED_FILE [ROUNDS]
#include <httplib.h>
#include <microhttpd.h>

#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "reference_service/base64.h"
#include "reference_service/http_server.h"
#include "reference_service/reference_service.h"

namespace {

constexpr int kClients = 8;
constexpr const char* kKinds[] = {"sign-in", "page identification", "item insert", "metadata write"};

using Clock = std::chrono::steady_clock;

struct Figures {
  std::map<std::string, std::vector<double>> latencyMs;  // per kind
  std::map<std::string, int> failures;                   // kind and status, when not 200
  double seconds = 0;
};

std::string Encode(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

// One client's requests, in the order the program sends them while a user browses.
void RunClient(int port, int client, int rounds, Figures& figures, std::mutex& mutex) {
  httplib::Client http("127.0.0.1", port);
  http.set_keep_alive(true);
  http.set_tcp_nodelay(true);
  // Eight users behind a proxy, each counted by its own address as the service sees it.
  http.set_default_headers({{"X-Forwarded-For", "192.0.2." + std::to_string(client + 1)}});
  http.set_read_timeout(30);
  const std::string accountId = "demo-account";
  std::map<std::string, std::vector<double>> latency;
  std::map<std::string, int> failures;
  for (int round = 0; round < rounds; ++round) {
    const std::string product = std::to_string(client * 100000 + round);
    const std::string targets[] = {
        "/access/api/web-account.php?method=get_account_id&reg_email=demo%40quillory.test&reg_id=DEMO1234",
        "/access/api/quillory.php?method=parse_site_information&account_id=" + accountId + "&url=" +
            Encode(refsvc::EncodeBase64("https://shop.example.test/product/" + product)),
        "/access/api/quillory.php?method=insert_item&account_id=" + accountId +
            "&site_type=store&site_name=ExampleShop&site_item_id=" + product,
        "",  // the metadata write names the item just inserted
    };
    std::string itemId;
    for (int kind = 0; kind < 4; ++kind) {
      const std::string target =
          kind == 3 ? "/access/api/quillory.php?method=update_item_metadata&item_id=" + Encode(itemId) +
                          "&metadata=" + Encode("{\"mediaFolder\":\"IN_COLLECTION\"}")
                    : targets[kind];
      const auto start = Clock::now();
      const auto answer = http.Get(target.c_str());
      latency[kKinds[kind]].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (!answer || answer->status != 200) {
        ++failures[std::string(kKinds[kind]) + " " + (answer ? std::to_string(answer->status) : "no answer")];
      } else if (kind == 2) {
        itemId = answer->body;
      }
    }
  }
  std::lock_guard<std::mutex> lock(mutex);
  for (auto& [kind, values] : latency) {
    auto& all = figures.latencyMs[kind];
    all.insert(all.end(), values.begin(), values.end());
  }
  for (const auto& [kind, count] : failures) figures.failures[kind] += count;
}

Figures Load(int port, int rounds) {
  Figures figures;
  std::mutex mutex;
  std::vector<std::thread> clients;
  const auto start = Clock::now();
  for (int client = 0; client < kClients; ++client) {
    clients.emplace_back(RunClient, port, client, rounds, std::ref(figures), std::ref(mutex));
  }
  for (std::thread& client : clients) client.join();
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return figures;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

void Print(const char* name, const Figures& figures) {
  std::vector<double> all;
  for (const auto& [kind, values] : figures.latencyMs) all.insert(all.end(), values.begin(), values.end());
  std::printf("%-8s %-20s %9.0f req/s  median %7.2f ms  p99 %7.2f ms\n", name, "all requests",
              static_cast<double>(all.size()) / figures.seconds, Percentile(all, 0.5), Percentile(all, 0.99));
  for (const char* kind : kKinds) {
    const auto found = figures.latencyMs.find(kind);
    if (found == figures.latencyMs.end()) continue;
    std::printf("%-8s %-20s %9s         median %7.2f ms  p99 %7.2f ms\n", name, kind, "",
                Percentile(found->second, 0.5), Percentile(found->second, 0.99));
  }
  for (const auto& [what, count] : figures.failures) std::printf("%-8s not 200: %s x %d\n", name, what.c_str(), count);
}

// Serves until stopped, on a thread of its own.
class Background {
 public:
  template <typename Run>
  explicit Background(Run run) : thread_(run) {}
  ~Background() { thread_.join(); }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

 private:
  std::thread thread_;
};

MHD_Result AnswerOk(void*, MHD_Connection* connection, const char*, const char*, const char*, const char*,
                    std::size_t* size, void** state) {
  static int seen;
  if (*state == nullptr) {  // the head: the body, if any, comes next
    *state = &seen;
    return MHD_YES;
  }
  if (*size > 0) {
    *size = 0;
    return MHD_YES;
  }
  MHD_Response* response = MHD_create_response_from_buffer(2, const_cast<char*>("ok"), MHD_RESPMEM_PERSISTENT);
  const MHD_Result queued = MHD_queue_response(connection, 200, response);
  MHD_destroy_response(response);
  return queued;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quillory-service-bench SEED_FILE [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("quillory-service-bench-" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  try {
    refsvc::Options options;
    options.port = 0;
    options.databasePath = (dir / "bench.sqlite3").string();
    options.seedPath = argv[1];
    options.trustedProxies = {"127.0.0.1"};
    // The eight users share the demo account; each would have its own write budget.
    options.accountWrites.maxFailures = kClients * options.accountWrites.maxFailures;
    Figures service;
    {
      refsvc::ReferenceService server(options);
      const int port = server.Bind();
      Background running([&server] { server.Run(); });
      service = Load(port, rounds);
      server.Stop();
    }
    Figures layer;
    {
      refsvc::HttpServer server{refsvc::HttpLimits(), refsvc::TlsFiles()};
      for (const char* path : {"/access/api/web-account.php", "/access/api/quillory.php"}) {
        server.Get(path, [](const refsvc::HttpRequest&, refsvc::HttpResponse& response) {
          response.SetContent("ok", "text/plain");
        });
      }
      const int port = server.Bind("127.0.0.1", 0);
      Background running([&server] { server.Run(); });
      layer = Load(port, rounds);
      server.Stop();
    }
    Figures floor;
    {
      // The library with the service's threading (event threads on epoll), answering in
      // its own thread.
      sockaddr_in loopback{};
      loopback.sin_family = AF_INET;
      loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      MHD_Daemon* daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr,
                                            AnswerOk, nullptr, MHD_OPTION_SOCK_ADDR, &loopback,
                                            MHD_OPTION_THREAD_POOL_SIZE,
                                            static_cast<unsigned>(refsvc::HttpLimits().eventThreads), MHD_OPTION_END);
      if (!daemon) throw std::runtime_error("cannot start the floor's daemon");
      const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
      floor = Load(info ? info->port : 0, rounds);
      MHD_stop_daemon(daemon);
    }
    std::printf("%d clients, %d rounds of 4 requests each, %u cores\n", kClients, rounds,
                std::thread::hardware_concurrency());
    Print("service", service);
    Print("layer", layer);
    Print("floor", floor);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quillory-service-bench: %s\n", error.what());
    std::filesystem::remove_all(dir);
    return 1;
  }
  std::filesystem::remove_all(dir);
  return 0;
}
