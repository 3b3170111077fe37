// A one-thread HTTP server on 127.0.0.1 that records request targets and answers 200.
// It is stopped by its destructor, so a failing test never leaves it running; while it
// lives, HKCU\Software\Corvanta "ReportBaseUrl" points the plug-in at it.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plugin_test {

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  unsigned short Port() const { return port_; }
  std::vector<std::string> Requests();

 private:
  void Serve();

  SOCKET listener_ = INVALID_SOCKET;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace plugin_test
