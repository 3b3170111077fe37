#include "reference_service/known_sign_ins.h"

#include <algorithm>

namespace refsvc {

KnownSignIns::KnownSignIns(Clock::duration remembered, std::size_t maxEntries)
    : remembered_(remembered), maxEntries_(std::max<std::size_t>(1, maxEntries)) {}

void KnownSignIns::Remember(const std::string& email, const std::string& client, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto key = std::make_pair(email, client);
  if (last_.size() >= maxEntries_ && last_.find(key) == last_.end()) {
    // Full: the sign-in seen longest ago goes.
    const auto oldest = std::min_element(last_.begin(), last_.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    last_.erase(oldest);
  }
  last_[key] = now;
}

bool KnownSignIns::Knows(const std::string& email, const std::string& client, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = last_.find(std::make_pair(email, client));
  if (found == last_.end()) return false;
  if (now - found->second > remembered_) {
    last_.erase(found);
    return false;
  }
  return true;
}

}  // namespace refsvc
