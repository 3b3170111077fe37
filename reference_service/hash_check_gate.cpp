#include "reference_service/hash_check_gate.h"

#include <algorithm>

namespace refsvc {

HashCheckGate::HashCheckGate(int places, std::chrono::milliseconds wait) : places_(std::max(places, 1)), wait_(wait) {}

bool HashCheckGate::Enter() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (taken_ >= places_ && waiting_ >= places_) return false;
  ++waiting_;
  const bool free = freed_.wait_for(lock, wait_, [this] { return taken_ < places_; });
  --waiting_;
  if (!free) return false;
  ++taken_;
  return true;
}

int HashCheckGate::Waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

void HashCheckGate::Leave() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --taken_;
  }
  freed_.notify_one();
}

}  // namespace refsvc
