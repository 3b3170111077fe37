#include "reference_service/request_journal.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace refsvc {

RequestJournal::RequestJournal(const std::string& path) : file_(path, std::ios::binary | std::ios::app) {
  if (!file_) throw std::runtime_error("cannot open journal file " + path);
}

bool RequestJournal::Append(const std::string& target) {
  // The HTTP parser rejects line ends in a request target; guard anyway so that one
  // request can never look like two lines.
  std::string line = target;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::lock_guard<std::mutex> lock(mutex_);
  file_ << line << '\n';
  file_.flush();
  if (file_.good()) return true;
  const int error = errno;
  file_.clear();  // the next line is tried afresh
  std::cerr << "quillory-reference-service: cannot write the request journal: " << std::strerror(error) << std::endl;
  return false;
}

}  // namespace refsvc
