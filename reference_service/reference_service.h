#pragma once
// The whole service: its storage, journal and HTTP server, set up from the options.
// Used by main() and, in-process, by the tests.
#include <atomic>
#include <memory>
#include <string>

#include "reference_service/options.h"

namespace httplib {
class Server;
}

namespace refsvc {

class RequestJournal;
class Storage;
class TestControls;

class ReferenceService {
 public:
  // Opens the database (loading the seed into an empty one) and the journal, and sets
  // up the routes. Throws std::runtime_error (SeedError for a bad seed).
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

  // True when the seed was loaded at construction (false: no seed, or data present).
  bool SeedLoaded() const { return seedLoaded_; }
  Storage& Data() { return *storage_; }
  TestControls& Controls() { return *controls_; }

 private:
  Options options_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<RequestJournal> journal_;
  std::unique_ptr<TestControls> controls_;
  std::unique_ptr<httplib::Server> server_;
  bool seedLoaded_ = false;
  std::atomic<bool> runEntered_{false};
  std::atomic<bool> runLeft_{false};
  std::atomic<bool> stopRequested_{false};
};

}  // namespace refsvc
