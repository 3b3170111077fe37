#pragma once
// The open log file, shared by the main and worker threads. Every line is written whole
// and flushed under one lock, and closing takes the same lock, so no thread can write
// into a stream that shutdown has already closed.
#include <cstdio>
#include <mutex>
#include <string>

class LogStream {
 public:
  LogStream() = default;
  LogStream(const LogStream&) = delete;
  LogStream& operator=(const LogStream&) = delete;
  ~LogStream() { Close(); }

  // Opens `path` for writing in text mode, truncating it. False when it cannot be opened.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const;

  // One write of the complete line, then a flush; nothing when closed.
  void WriteLine(const std::string& line);
  // Writes `lines` and closes the stream in one locked step, so that no other thread's
  // line can come between or after them; nothing when already closed.
  void WriteLastLinesAndClose(const std::string& lines);

 private:
  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
};
