#pragma once
// What tests read back from and set in a running service started with --test-controls:
// a journal of the requests received, with their parameters decoded and in the order
// sent (sign-in IDs redacted), and per service method an answer to give in place of the
// real one, or a delay before it. Shared by all of the server's worker threads.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reference_service/request_query.h"

namespace refsvc {

struct JournalEntry {
  std::string httpMethod;
  std::string path;
  OrderedParams params;  // decoded, in the order of the query, repeats kept
};

struct Fault {
  int delayMs = 0;
  // When set, the answer given in place of the method's own (which then does not run);
  // when not, the method answers as usual after the delay.
  std::optional<int> status;
  std::string body;
};

// Limits that keep a mistaken test from tying up the server.
inline constexpr int kMaxFaultDelayMs = 60000;
inline constexpr std::size_t kMaxJournalEntries = 10000;

class TestControls {
 public:
  // Keeps the newest kMaxJournalEntries entries.
  void Record(JournalEntry entry);
  std::vector<JournalEntry> Journal() const;

  void SetFault(const std::string& method, const Fault& fault);
  void ClearFault(const std::string& method);
  std::optional<Fault> FaultFor(const std::string& method) const;

  // Empties the journal and removes every fault.
  void Clear();

  // Sleeps for a fault's delay; returns early once Shutdown() was called, so that a
  // delayed answer does not hold up the server's stop.
  void Delay(int delayMs);
  void Shutdown();

 private:
  mutable std::mutex mutex_;
  std::condition_variable shutdownSignal_;
  bool shutdown_ = false;
  std::deque<JournalEntry> journal_;
  std::map<std::string, Fault> faults_;
};

// True for 127.0.0.1 (also in its IPv4-mapped form) and ::1.
bool IsLoopbackAddress(const std::string& address);

}  // namespace refsvc
