#pragma once
// Which client signed in to which account, and when: a client that signed in to an
// account lately is its owner's, and a lock-out of that account by others' guessing
// must not shut it out. Bounded; safe from any thread.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace refsvc {

class KnownSignIns {
 public:
  using Clock = std::chrono::steady_clock;

  KnownSignIns(Clock::duration remembered, std::size_t maxEntries);

  void Remember(const std::string& email, const std::string& client, Clock::time_point now);
  bool Knows(const std::string& email, const std::string& client, Clock::time_point now);

 private:
  const Clock::duration remembered_;
  const std::size_t maxEntries_;
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Clock::time_point> last_;
};

}  // namespace refsvc
