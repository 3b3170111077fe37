#include "reference_service/test_controls.h"

#include <chrono>

namespace refsvc {

void TestControls::Record(JournalEntry entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (journal_.size() >= kMaxJournalEntries) journal_.pop_front();
  journal_.push_back(std::move(entry));
}

std::vector<JournalEntry> TestControls::Journal() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<JournalEntry>(journal_.begin(), journal_.end());
}

void TestControls::SetFault(const std::string& method, const Fault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[method] = fault;
}

void TestControls::ClearFault(const std::string& method) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.erase(method);
}

std::optional<Fault> TestControls::FaultFor(const std::string& method) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = faults_.find(method);
  if (found == faults_.end()) return std::nullopt;
  return found->second;
}

void TestControls::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.clear();
  faults_.clear();
}

void TestControls::Delay(int delayMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  shutdownSignal_.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return shutdown_; });
}

void TestControls::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shutdown_ = true;
  }
  shutdownSignal_.notify_all();
}

bool IsLoopbackAddress(const std::string& address) {
  return address == "127.0.0.1" || address == "::1" || address == "::ffff:127.0.0.1";
}

}  // namespace refsvc
