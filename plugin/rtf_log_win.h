// The relocation's RTF log file. A log that cannot be opened drops every line.
#pragma once

#include "handles_win.h"
#include "tstring_win.h"

namespace corvanta {

class RtfLog {
 public:
  // Fresh: create or truncate and write the header. Otherwise append to what is there.
  RtfLog(const TString& path, bool fresh);

  // One entry stamped with the local time, written through to the file at once.
  void Write(const TString& message);

 private:
  void Append(const std::string& bytes);

  FileHandle file_;
};

}  // namespace corvanta
