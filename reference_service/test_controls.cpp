#include "reference_service/test_controls.h"

#include <chrono>

namespace refsvc {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string DecodeComponent(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      decoded += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      decoded += c;
    }
  }
  return decoded;
}

}  // namespace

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

OrderedParams DecodeQuery(std::string_view query) {
  OrderedParams params;
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) {
      params.emplace_back(DecodeComponent(pair), std::string());
    } else {
      params.emplace_back(DecodeComponent(pair.substr(0, equals)), DecodeComponent(pair.substr(equals + 1)));
    }
  }
  return params;
}

std::string ServiceMethodOf(const std::string& path, const OrderedParams& params) {
  if (path == "/access/get-current-version.php") return "get_current_version";
  static const std::string kApiFolder = "/access/api/";
  static const std::string kScriptEnd = ".php";
  if (path.size() <= kApiFolder.size() + kScriptEnd.size() || path.compare(0, kApiFolder.size(), kApiFolder) != 0 ||
      path.compare(path.size() - kScriptEnd.size(), kScriptEnd.size(), kScriptEnd) != 0) {
    return std::string();
  }
  for (const auto& [key, value] : params) {
    if (key == "method") return value;
  }
  return std::string();
}

bool IsLoopbackAddress(const std::string& address) {
  return address == "127.0.0.1" || address == "::1" || address == "::ffff:127.0.0.1";
}

}  // namespace refsvc
