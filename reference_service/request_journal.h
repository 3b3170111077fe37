#pragma once
// Append-only record of the requests received, one line each: the request target as it
// arrived (path and raw query, still percent-encoded), cut to its first
// kJournalTargetBytes. End-to-end tests read it to see exactly what the client sent.
// Bounded so that no client fills the disk with it: when a line would take the file past
// half the bound, the file becomes FILE.1 (replacing the older one) and a new file is
// begun, so the two together stay within the bound. Files are created readable by
// their owner only. Safe from any thread.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace refsvc {

inline constexpr std::size_t kJournalTargetBytes = 1024;
inline constexpr char kJournalCutMark[] = " [cut]";
inline constexpr std::uint64_t kDefaultJournalMaxBytes = 64ull << 20;
// Room for two whole lines at least.
inline constexpr std::uint64_t kMinJournalMaxBytes = 16 * 1024;

class RequestJournal {
 public:
  // Opens the file for appending; throws std::runtime_error when it cannot.
  // `maxBytes`: the file and FILE.1 together; at least kMinJournalMaxBytes.
  RequestJournal(const std::string& path, std::uint64_t maxBytes = kDefaultJournalMaxBytes);
  ~RequestJournal();
  RequestJournal(const RequestJournal&) = delete;
  RequestJournal& operator=(const RequestJournal&) = delete;

  // Writes the line, so a reader sees it before the answer is sent. False when it could
  // not be written (a full disk, say); a line saying so has then gone to standard error,
  // and the request must fail.
  [[nodiscard]] bool Append(const std::string& target);

 private:
  [[nodiscard]] bool Open(bool truncate);

  const std::string path_;
  const std::uint64_t halfBytes_;
  std::mutex mutex_;
  int file_ = -1;
  std::uint64_t size_ = 0;
  bool regular_ = false;
};

}  // namespace refsvc
