#pragma once
// A server on 127.0.0.1 that accepts every connection and never answers, and times how
// long each connection is held open by its client. Stopped by its destructor.
#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string Url(const std::string& pathAndQuery) const;
  int Accepted() const;
  // For each connection that its client has closed, how long it was open, in ms.
  std::vector<unsigned> HeldMs() const;

 private:
  struct Connection {
    SOCKET socket;
    ULONGLONG acceptedAt;
  };
  void Serve();

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  int accepted_ = 0;
  std::vector<unsigned> held_;
  std::thread thread_;
};
