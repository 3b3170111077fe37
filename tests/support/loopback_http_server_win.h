#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the Windows-layer tests: canned answers by
// path, one connection at a time, stopped by its destructor.
#include <winsock2.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
  };

  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  void Set(const std::string& path, Answer answer);
  std::string Url(const std::string& pathAndQuery) const;
  // Request targets (path and query) in the order received.
  std::vector<std::string> Requests() const;

  // A port on which nothing listens.
  static int ClosedPort();

 private:
  void Serve();
  void Answer1(SOCKET client);

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> requests_;
  std::thread thread_;
};
