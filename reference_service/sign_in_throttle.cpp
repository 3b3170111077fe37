#include "reference_service/sign_in_throttle.h"

#include <algorithm>

namespace refsvc {

void SignInThrottle::ForgetOld(Peer& peer, Clock::time_point now) const {
  while (!peer.failures.empty() && now - peer.failures.front() >= limits_.window) peer.failures.pop_front();
}

void SignInThrottle::MakeRoom(Clock::time_point now) {
  // Peers with nothing left to remember go first; then the one seen longest ago.
  for (auto it = peers_.begin(); it != peers_.end();) {
    ForgetOld(it->second, now);
    it = it->second.failures.empty() && it->second.blockedUntil <= now ? peers_.erase(it) : std::next(it);
  }
  // A blocked peer stays blocked: flooding the table from many addresses lifts no block
  // while there are unblocked peers to forget.
  while (peers_.size() >= limits_.maxTrackedPeers) {
    const auto stalest = std::min_element(peers_.begin(), peers_.end(), [now](const auto& a, const auto& b) {
      const bool aBlocked = a.second.blockedUntil > now;
      const bool bBlocked = b.second.blockedUntil > now;
      return aBlocked != bBlocked ? bBlocked : a.second.lastSeen < b.second.lastSeen;
    });
    peers_.erase(stalest);
  }
}

bool SignInThrottle::Allowed(const std::string& peer, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = peers_.find(peer);
  return found == peers_.end() || found->second.blockedUntil <= now;
}

void SignInThrottle::RecordFailure(const std::string& peer, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (peers_.find(peer) == peers_.end() && peers_.size() >= limits_.maxTrackedPeers) MakeRoom(now);
  Peer& entry = peers_[peer];
  entry.lastSeen = now;
  ForgetOld(entry, now);
  entry.failures.push_back(now);
  if (static_cast<int>(entry.failures.size()) >= limits_.maxFailures) {
    entry.blockedUntil = now + limits_.block;
    entry.failures.clear();
  }
}

}  // namespace refsvc
