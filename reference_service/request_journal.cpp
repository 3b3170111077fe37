#include "reference_service/request_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace refsvc {
namespace {

void ReportFailure(int error) {
  std::cerr << "quillory-reference-service: cannot write the request journal: " << std::strerror(error) << std::endl;
}

}  // namespace

RequestJournal::RequestJournal(const std::string& path, std::uint64_t maxBytes)
    : path_(path), halfBytes_(std::max(maxBytes, kMinJournalMaxBytes) / 2) {
  if (!Open(false)) throw std::runtime_error("cannot open journal file " + path);
}

RequestJournal::~RequestJournal() {
  if (file_ >= 0) close(file_);
}

bool RequestJournal::Open(bool truncate) {
  // Owner only: the lines name who asked for what.
  file_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0600);
  if (file_ < 0) return false;
  struct stat status {};
  const bool known = fstat(file_, &status) == 0;
  size_ = known ? static_cast<std::uint64_t>(status.st_size) : 0;
  regular_ = known && S_ISREG(status.st_mode);  // a device or a pipe is not turned over
  return true;
}

bool RequestJournal::Append(const std::string& target) {
  // The HTTP parser rejects line ends in a request target; guard anyway so that one
  // request can never look like two lines.
  std::string line = target.substr(0, kJournalTargetBytes);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  if (target.size() > kJournalTargetBytes) line += kJournalCutMark;
  line += '\n';
  std::lock_guard<std::mutex> lock(mutex_);
  if (regular_ && size_ > 0 && size_ + line.size() > halfBytes_) {
    // The older half goes; the file begins anew.
    close(file_);
    file_ = -1;
    if (std::rename(path_.c_str(), (path_ + ".1").c_str()) != 0) {
      // Unbounded it would fill the disk, and refused it would fail every request from
      // now on: the file begins anew in place, without its older half.
      std::cerr << "quillory-reference-service: cannot turn the request journal over (" << std::strerror(errno)
                << "); its older lines are dropped" << std::endl;
    }
    if (!Open(true)) {
      ReportFailure(errno);
      return false;
    }
  }
  if (file_ < 0 && !Open(false)) {
    ReportFailure(errno);
    return false;
  }
  const std::uint64_t before = size_;
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = write(file_, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ReportFailure(n < 0 ? errno : ENOSPC);
      // A part of the line written (the disk filled midway) goes again, so that the next
      // line never joins it.
      if (written > 0 && regular_ && ftruncate(file_, static_cast<off_t>(before)) == 0) size_ = before;
      return false;
    }
    written += static_cast<std::size_t>(n);
    size_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace refsvc
