#pragma once
// The HTTP layer: libmicrohttpd's event-driven daemon for the sockets, a worker pool for
// the handlers, and the limits that keep one client from taking memory, threads or
// connections from the others. Every limit is checked before more than it is read.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "reference_service/http_message.h"

namespace refsvc {

// Query parameters a request may carry; one with hundreds more is closed unanswered.
constexpr std::size_t kParametersWithRoom = 64;

struct HttpLimits {
  std::size_t maxTargetBytes = 8 * 1024;   // path and query; more: 414
  std::size_t maxHeadBytes = 16 * 1024;    // request line and header lines; more: 431
  std::size_t maxHeaderCount = 100;        // more: 431
  std::size_t maxBodyBytes = 64 * 1024;    // declared or, chunked, received; more: 413
  // A connection that has not sent a whole request this long after it opened (or after
  // its last answer) is closed.
  std::chrono::milliseconds requestDeadline{5000};
  // The same while three quarters of `connections` or more are open (3 s at the least).
  std::chrono::milliseconds crowdedRequestDeadline{3000};
  unsigned idleSeconds = 10;                // no traffic at all, also while answering
  unsigned connectionsPerAddress = 32;      // more from one address are refused
  unsigned connectionsPerNetwork = 128;     // more from one IPv4 /24 or IPv6 /48 are refused
  unsigned connections = 1000;              // in all
  unsigned eventThreads = 2;
  int workers = 64;
};

struct TlsFiles {
  std::string certificatePath;  // PEM; empty: plain HTTP
  std::string keyPath;
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;

class HttpServer {
 public:
  // Throws std::runtime_error when the TLS files cannot be read.
  HttpServer(const HttpLimits& limits, const TlsFiles& tls);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Routes by exact path; GET routes also answer HEAD. Set before Run().
  void Get(const std::string& path, HttpHandler handler);
  void Post(const std::string& path, HttpHandler handler);
  // Runs before routing; true when it answered the request itself.
  void BeforeRouting(std::function<bool(const HttpRequest&, HttpResponse&)> hook);
  // Runs on every answer before it is sent (404 pages and the like).
  void AfterRouting(HttpHandler hook);
  // Addresses whose connections are not bound per address.
  void ExemptFromAddressLimit(std::function<bool(const std::string&)> exempt);

  // Listens (port 0: a free one) and gives the port; connections wait in the backlog
  // until Run(). Throws std::runtime_error.
  int Bind(const std::string& host, int port);
  // Serves until Stop(); returns at once when Stop() came first.
  void Run();
  // Safe from any thread.
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace refsvc
