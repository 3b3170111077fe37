#pragma once
// How often one client may write what needs no account: remote-log entries and
// installation reports. Without it one client fills the disk and fails every account's
// writes. A client is an IPv4 address or an IPv6 /64 (ThrottleKeyOf). Safe from any thread.
#include <chrono>
#include <functional>
#include <string>

#include "reference_service/sign_in_throttle.h"

namespace refsvc {

class WriteBudget {
 public:
  using Clock = SignInThrottle::Clock;

  // `limits.maxFailures` writes within `limits.window`, then none for `limits.block`.
  // `clock` empty: the steady clock.
  WriteBudget(const ThrottleLimits& limits, std::function<Clock::time_point()> clock);

  // True, and counted, when the client may write once more.
  bool Take(const std::string& clientAddress);
  // The same for a key that is no address (an account's key), taken as it is.
  bool TakeKey(const std::string& key);
  int RetryAfterSeconds() const { return static_cast<int>(limits_.block.count()); }

 private:
  const ThrottleLimits limits_;
  const std::function<Clock::time_point()> clock_;
  SignInThrottle writes_;
};

}  // namespace refsvc
