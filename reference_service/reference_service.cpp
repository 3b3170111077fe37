#include "reference_service/reference_service.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "reference_service/http_routes.h"
#include "reference_service/request_journal.h"
#include "reference_service/seed_loader.h"
#include "reference_service/storage.h"
#include "reference_service/test_controls.h"

namespace refsvc {
namespace {

// Processors this process may run on: hardware_concurrency counts the machine's, also
// inside a container or under taskset where only some of them are given.
int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace

ReferenceService::ReferenceService(const Options& options) : options_(options) {
  storage_ = std::make_unique<Storage>(options_.databasePath);
  if (!options_.seedPath.empty()) {
    const SeedData seed = LoadSeedFile(options_.seedPath);
    try {
      seedMerged_ = storage_->MergeSeed(seed, static_cast<std::int64_t>(std::time(nullptr)));
    } catch (const std::runtime_error& error) {
      throw SeedError(options_.seedPath + ": " + error.what());
    }
  }
  if (!options_.installerPath.empty() && !std::ifstream(options_.installerPath, std::ios::binary)) {
    throw std::runtime_error("cannot read installer file " + options_.installerPath);
  }
  if (!options_.journalPath.empty()) journal_ = std::make_unique<RequestJournal>(options_.journalPath);
  if (options_.testControls) controls_ = std::make_unique<TestControls>();
  std::string proxyError;
  if (!clients_.Trust(options_.trustedProxies, proxyError)) throw std::runtime_error(proxyError);
  SignInLimits limits;
  limits.hashChecks = options_.maxHashChecks > 0 ? options_.maxHashChecks : UsableProcessors();
  guard_ = std::make_unique<SignInGuard>(limits, options_.throttleClock);

  if (!options_.tlsCertificatePath.empty()) {
    auto tls = std::make_unique<httplib::SSLServer>(options_.tlsCertificatePath.c_str(),
                                                    options_.tlsKeyPath.c_str());
    if (!tls->is_valid()) throw std::runtime_error("cannot use the TLS certificate or key");
    server_ = std::move(tls);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // A client that keeps its connection open holds up a stop for this long at most.
  server_->set_keep_alive_timeout(1);
  // Each connection holds a worker thread for its whole life; a bounded number of
  // requests per connection keeps one client from keeping a thread indefinitely.
  server_->set_keep_alive_max_count(20);
  // Headers and body leave in separate writes; with Nagle's algorithm the second waits
  // for the client's delayed acknowledgement (about 40 ms) on a kept-alive connection.
  server_->set_tcp_nodelay(true);
  const int workers = guard_->WorkerThreads();
  server_->new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<std::size_t>(workers)); };
  server_->set_payload_max_length(kMaxRequestBodyBytes);
  RegisterRoutes(*server_, *storage_, RouteSettings{options_.installerPath, options_.currentVersion},
                 journal_.get(), controls_.get(), *guard_, clients_);
  if (controls_) {
    RegisterTestRoutes(*server_, *storage_, *controls_,
                       ControlGuard{&boundPort_, options_.tlsCertificatePath.empty() ? "http" : "https"});
  }
}

ReferenceService::~ReferenceService() { Stop(); }

int ReferenceService::Bind() {
  if (options_.port == 0) {
    const int port = server_->bind_to_any_port(options_.host);
    if (port <= 0) throw std::runtime_error("cannot listen on " + options_.host);
    boundPort_ = port;
    return port;
  }
  if (!server_->bind_to_port(options_.host, options_.port)) {
    throw std::runtime_error("cannot listen on " + options_.host + ":" + std::to_string(options_.port));
  }
  boundPort_ = options_.port;
  return options_.port;
}

void ReferenceService::Run() {
  runEntered_ = true;
  if (!stopRequested_) server_->listen_after_bind();
  runLeft_ = true;
}

void ReferenceService::Stop() {
  stopRequested_ = true;
  if (controls_) controls_->Shutdown();  // cuts short any fault delay that would hold up the stop
  if (!runEntered_) return;  // Run() will see the request and return at once
  // The server only honours stop() once its accept loop runs; wait for that (or for
  // Run() to have ended on its own).
  while (!server_->is_running() && !runLeft_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server_->stop();
}

}  // namespace refsvc
