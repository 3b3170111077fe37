#pragma once
// Counts sign-in attempts per key (a client's address, an e-mail address): a key with too
// many failures within the window is refused for a while. Shared by all of the server's
// worker threads.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace refsvc {

struct ThrottleLimits {
  int maxFailures = 10;                    // failures within `window` that start a block
  std::chrono::seconds window{60};
  std::chrono::seconds block{60};          // how long a blocked peer is refused
  std::size_t maxTrackedPeers = 10000;     // memory bound; the stalest peer is forgotten
  // Sources (clients) whose failures it takes to start a block: each source counts for
  // at most maxFailures / minSources (rounded up), so fewer cannot reach the limit.
  int minSources = 1;
};

class SignInThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SignInThrottle(ThrottleLimits limits = ThrottleLimits()) : limits_(limits) {}

  // Counts an attempt by `source` on `peer` before it is made, so that attempts running
  // side by side cannot overshoot the limit. False (nothing counted) while the peer is
  // blocked or the attempts under way already reach the limit. Every true needs one
  // Finish.
  bool Begin(const std::string& peer, std::uint64_t source, Clock::time_point now);
  // Ends an attempt: a failure is remembered, and the one that reaches the limit starts
  // the block; a success is taken back.
  void Finish(const std::string& peer, std::uint64_t source, bool failed, Clock::time_point now);

 private:
  struct Failure {
    Clock::time_point at;
    std::uint64_t source;
  };
  struct Peer {
    std::deque<Failure> failures;        // within the window, oldest first
    std::vector<std::uint64_t> pending;  // one source per attempt under way
    Clock::time_point blockedUntil{};
    Clock::time_point lastSeen{};
  };
  int PerSourceCap() const;
  int Counted(const Peer& peer, bool withPending) const;
  void ForgetOld(Peer& peer, Clock::time_point now) const;
  void MakeRoom(Clock::time_point now);

  const ThrottleLimits limits_;
  std::mutex mutex_;
  std::map<std::string, Peer> peers_;
};

}  // namespace refsvc
