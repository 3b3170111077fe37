#pragma once
// The whole service: its storage, journal and HTTP server, set up from the options.
// Used by main() and, in-process, by the tests.
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "reference_service/client_address.h"
#include "reference_service/options.h"
#include "reference_service/sign_in_guard.h"
#include "reference_service/storage.h"

namespace refsvc {

class HttpServer;
class RequestJournal;
class TestControls;
class WriteBudget;

// Request bodies larger than this are refused with 413 before they are read into memory;
// the only body the service takes is the account page's sign-in form.
inline constexpr std::size_t kMaxRequestBodyBytes = HttpLimits().maxBodyBytes;

// Writes that need no account, per client: the program sends a remote-log entry for each
// failed call, so a bad minute gives a few dozen; an installer reports once.
inline constexpr ThrottleLimits kRemoteLogBudget{60, std::chrono::seconds(60), std::chrono::seconds(60), 10000};
inline constexpr ThrottleLimits kInstallationReportBudget{10, std::chrono::seconds(60), std::chrono::seconds(60),
                                                          10000};

class ReferenceService {
 public:
  // Opens the database (merging the seed into it) and the journal, and sets up the
  // routes. Throws std::runtime_error (SeedError for a bad seed).
  explicit ReferenceService(const Options& options);
  ~ReferenceService();
  ReferenceService(const ReferenceService&) = delete;
  ReferenceService& operator=(const ReferenceService&) = delete;

  // Binds the listening socket and gives the port (the chosen one for port 0).
  // Connections made after Bind() wait in the backlog until Run() serves them.
  // Throws std::runtime_error when the address cannot be bound.
  int Bind();
  // Serves until Stop(). Returns at once when Stop() came first.
  void Run();
  // Safe from any thread, before, during or after Run().
  void Stop();

  // What merging the seed changed; nullopt when no seed was given.
  const std::optional<SeedSummary>& SeedMerged() const { return seedMerged_; }
  Storage& Data() { return *storage_; }
  // Null unless the options asked for the test controls.
  TestControls* Controls() { return controls_.get(); }

 private:
  Options options_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<RequestJournal> journal_;
  std::unique_ptr<TestControls> controls_;
  ClientAddresses clients_;
  std::unique_ptr<SignInGuard> guard_;
  std::unique_ptr<WriteBudget> logBudget_;
  std::unique_ptr<WriteBudget> reportBudget_;
  std::unique_ptr<WriteBudget> accountWriteBudget_;
  std::atomic<int> boundPort_{0};  // read by the test controls' Host check
  std::unique_ptr<HttpServer> server_;
  std::optional<SeedSummary> seedMerged_;
};

}  // namespace refsvc
