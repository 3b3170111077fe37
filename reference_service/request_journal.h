#pragma once
// Append-only record of the requests received, one line each: the request target as it
// arrived (path and raw query, still percent-encoded). End-to-end tests read it to see
// exactly what the client sent.
#include <fstream>
#include <mutex>
#include <string>

namespace refsvc {

class RequestJournal {
 public:
  // Opens the file for appending; throws std::runtime_error when it cannot.
  explicit RequestJournal(const std::string& path);

  // Writes the line and flushes it, so a reader sees it before the answer is sent.
  // False when it could not be written (a full disk, say); a line saying so has then
  // gone to standard error, and the request must fail.
  [[nodiscard]] bool Append(const std::string& target);

 private:
  std::mutex mutex_;
  std::ofstream file_;
};

}  // namespace refsvc
