// The test server that the plug-in's reports reach: while it lives, HKCU\Software\Corvanta
// "ReportBaseUrl" points the plug-in at it, and it answers every request 200 with an
// empty body (or as told, see LoopbackHttpServer).
#pragma once

#include <string>
#include <vector>

#include "tests/support/loopback_http_server_win.h"

namespace plugin_test {

class ReportServer {
 public:
  explicit ReportServer(LoopbackHttpServer::Mode mode = LoopbackHttpServer::Mode::kAnswer);
  ~ReportServer();
  ReportServer(const ReportServer&) = delete;
  ReportServer& operator=(const ReportServer&) = delete;

  std::vector<std::string> Requests() const { return server_.Requests(); }
  LoopbackHttpServer& Server() { return server_; }

 private:
  LoopbackHttpServer server_;
};

}  // namespace plugin_test
