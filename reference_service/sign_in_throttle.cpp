#include "reference_service/sign_in_throttle.h"

#include <algorithm>
#include <limits>

namespace refsvc {

int SignInThrottle::PerSourceCap() const {
  // A single source may use the whole budget: its own attempts under way count in full.
  if (limits_.minSources <= 1) return std::numeric_limits<int>::max();
  return (limits_.maxFailures + limits_.minSources - 1) / limits_.minSources;
}

int SignInThrottle::Counted(const Peer& peer, bool withPending) const {
  // A handful of entries at most (the limit plus the attempts under way).
  std::vector<std::pair<std::uint64_t, int>> perSource;
  const auto add = [&perSource](std::uint64_t source) {
    const auto found = std::find_if(perSource.begin(), perSource.end(),
                                    [source](const auto& entry) { return entry.first == source; });
    if (found == perSource.end()) {
      perSource.emplace_back(source, 1);
    } else {
      ++found->second;
    }
  };
  for (const Failure& failure : peer.failures) add(failure.source);
  if (withPending) {
    for (const std::uint64_t source : peer.pending) add(source);
  }
  const int cap = PerSourceCap();
  int counted = 0;
  for (const auto& entry : perSource) counted += std::min(cap, entry.second);
  return counted;
}

void SignInThrottle::ForgetOld(Peer& peer, Clock::time_point now) const {
  while (!peer.failures.empty() && now - peer.failures.front().at >= limits_.window) peer.failures.pop_front();
}

void SignInThrottle::MakeRoom(Clock::time_point now) {
  // Peers with nothing left to remember go first; then the one seen longest ago. A peer
  // with attempts under way stays: its Finish must find it.
  const auto idle = [](const Peer& peer) { return peer.pending.empty(); };
  for (auto it = peers_.begin(); it != peers_.end();) {
    ForgetOld(it->second, now);
    const bool forget = it->second.failures.empty() && it->second.blockedUntil <= now && idle(it->second);
    it = forget ? peers_.erase(it) : std::next(it);
  }
  // A blocked peer stays blocked: flooding the table from many addresses lifts no block
  // while there are unblocked peers to forget.
  while (peers_.size() >= limits_.maxTrackedPeers) {
    auto stalest = peers_.end();
    for (auto it = peers_.begin(); it != peers_.end(); ++it) {
      if (!idle(it->second)) continue;
      if (stalest == peers_.end()) {
        stalest = it;
        continue;
      }
      const bool itBlocked = it->second.blockedUntil > now;
      const bool stalestBlocked = stalest->second.blockedUntil > now;
      if (itBlocked != stalestBlocked ? stalestBlocked : it->second.lastSeen < stalest->second.lastSeen) stalest = it;
    }
    if (stalest == peers_.end()) break;
    peers_.erase(stalest);
  }
}

bool SignInThrottle::Begin(const std::string& peer, std::uint64_t source, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = peers_.find(peer);
  if (found == peers_.end()) {
    if (peers_.size() >= limits_.maxTrackedPeers) MakeRoom(now);
    found = peers_.emplace(peer, Peer()).first;
  }
  Peer& entry = found->second;
  if (entry.blockedUntil > now) return false;
  ForgetOld(entry, now);
  entry.pending.push_back(source);
  if (Counted(entry, true) > limits_.maxFailures) {
    entry.pending.pop_back();
    return false;
  }
  entry.lastSeen = now;
  return true;
}

void SignInThrottle::Finish(const std::string& peer, std::uint64_t source, bool failed, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = peers_.find(peer);
  if (found == peers_.end()) return;
  Peer& entry = found->second;
  const auto pending = std::find(entry.pending.begin(), entry.pending.end(), source);
  if (pending != entry.pending.end()) entry.pending.erase(pending);
  if (!failed) return;
  entry.lastSeen = now;
  ForgetOld(entry, now);
  // A source over its share renews its failures rather than adding to them.
  const auto own = std::count_if(entry.failures.begin(), entry.failures.end(),
                                 [source](const Failure& failure) { return failure.source == source; });
  if (own >= PerSourceCap()) {
    entry.failures.erase(std::find_if(entry.failures.begin(), entry.failures.end(),
                                      [source](const Failure& failure) { return failure.source == source; }));
  }
  entry.failures.push_back(Failure{now, source});
  if (Counted(entry, false) >= limits_.maxFailures) {
    entry.blockedUntil = now + limits_.block;
    entry.failures.clear();
  }
}

}  // namespace refsvc
