#pragma once
// Counts events per key (a client's address, an e-mail address): a key with too many
// within the window is refused for a while. Shared by all of the server's worker
// threads.
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace refsvc {

struct ThrottleLimits {
  int maxFailures = 10;                    // failures within `window` that start a block
  std::chrono::seconds window{60};
  std::chrono::seconds block{60};          // how long a blocked peer is refused
  std::size_t maxTrackedPeers = 10000;     // memory bound; the stalest peer is forgotten
};

class SignInThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SignInThrottle(ThrottleLimits limits = ThrottleLimits()) : limits_(limits) {}

  // False while the peer is blocked: refuse without checking anything.
  bool Allowed(const std::string& peer, Clock::time_point now);
  // Counts a failed sign-in; the failure that reaches the limit starts the block.
  void RecordFailure(const std::string& peer, Clock::time_point now);

 private:
  struct Peer {
    std::deque<Clock::time_point> failures;  // within the window, oldest first
    Clock::time_point blockedUntil{};
    Clock::time_point lastSeen{};
  };
  void ForgetOld(Peer& peer, Clock::time_point now) const;
  void MakeRoom(Clock::time_point now);

  const ThrottleLimits limits_;
  std::mutex mutex_;
  std::map<std::string, Peer> peers_;
};

}  // namespace refsvc
