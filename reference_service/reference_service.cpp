#include "reference_service/reference_service.h"

#include <sched.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "reference_service/http_routes.h"
#include "reference_service/http_server.h"
#include "reference_service/request_journal.h"
#include "reference_service/seed_loader.h"
#include "reference_service/storage.h"
#include "reference_service/test_controls.h"
#include "reference_service/write_budget.h"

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
  storage_->LimitItemsPerAccount(options_.maxItemsPerAccount);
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
  if (!options_.journalPath.empty()) journal_ = std::make_unique<RequestJournal>(options_.journalPath, options_.journalMaxBytes);
  if (options_.testControls) controls_ = std::make_unique<TestControls>();
  std::string proxyError;
  if (!clients_.Trust(options_.trustedProxies, proxyError)) throw std::runtime_error(proxyError);
  SignInLimits limits;
  limits.hashChecks = options_.maxHashChecks > 0 ? options_.maxHashChecks : UsableProcessors();
  guard_ = std::make_unique<SignInGuard>(limits, options_.throttleClock);
  logBudget_ = std::make_unique<WriteBudget>(kRemoteLogBudget, options_.throttleClock);
  reportBudget_ = std::make_unique<WriteBudget>(kInstallationReportBudget, options_.throttleClock);
  accountWriteBudget_ = std::make_unique<WriteBudget>(options_.accountWrites, options_.throttleClock);

  HttpLimits http = options_.http;
  // Handlers wait for an ID check place; the pool is large enough that, with every
  // place taken and as many sign-ins waiting, other requests are still served.
  http.workers = guard_->WorkerThreads();
  http.eventThreads = static_cast<unsigned>(std::min(4, UsableProcessors()));
  server_ = std::make_unique<HttpServer>(http, TlsFiles{options_.tlsCertificatePath, options_.tlsKeyPath});
  // A trusted proxy carries many clients' connections; it bounds each client's itself.
  server_->ExemptFromAddressLimit([this](const std::string& address) { return clients_.IsTrusted(address); });
  RegisterRoutes(*server_, *storage_, RouteSettings{options_.installerPath, options_.currentVersion},
                 journal_.get(), controls_.get(), *guard_, clients_, WriteBudgets{*logBudget_, *reportBudget_, *accountWriteBudget_});
  if (controls_) {
    RegisterTestRoutes(*server_, *storage_, *controls_,
                       ControlGuard{&boundPort_, options_.tlsCertificatePath.empty() ? "http" : "https"});
  }
}

ReferenceService::~ReferenceService() { Stop(); }

int ReferenceService::Bind() {
  const int port = server_->Bind(options_.host, options_.port);
  boundPort_ = port;
  return port;
}

void ReferenceService::Run() { server_->Run(); }

void ReferenceService::Stop() {
  if (controls_) controls_->Shutdown();  // cuts short any fault delay that would hold up the stop
  server_->Stop();
}

}  // namespace refsvc
