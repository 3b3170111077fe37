#pragma once
// The one HTTP server of the Windows-layer tests, on 127.0.0.1, stopped by its
// destructor. It serves many connections at once, in one of three ways:
//   kAnswer   canned answers by path (a fallback answer for any other path);
//   kSilent   accepts and never answers;
//   kTrickle  answers 200 with a long body, one byte every half second (after the
//             body Set for the path, if any, sent at once as its beginning).
// Whatever the mode, it records each request target; in the last two, how long each
// connection was held open by the client that closed it.
#include <winsock2.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
 public:
  enum class Mode { kAnswer, kSilent, kTrickle };
  struct Answer {
    int status = 200;
    std::string body;
  };

  explicit LoopbackHttpServer(Mode mode = Mode::kAnswer);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  void Set(const std::string& path, Answer answer);
  // The answer for paths that were not Set; a 404 unless changed.
  void SetFallback(Answer answer);
  int Port() const { return port_; }
  std::string Url(const std::string& pathAndQuery) const;
  // Request targets (path and query) in the order received.
  std::vector<std::string> Requests() const;
  int Accepted() const;
  // For each connection that its client has closed, how long it was open, in ms.
  std::vector<unsigned> HeldMs() const;

  // A port on which nothing listens.
  static int ClosedPort();

 private:
  struct Connection;
  void Serve();
  // False once the connection is done with.
  bool Receive(Connection& connection);
  void Trickle(Connection& connection, unsigned long long now);

  const Mode mode_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  Answer fallback_{404, "no such page"};
  std::vector<std::string> requests_;
  int accepted_ = 0;
  std::vector<unsigned> held_;
  std::thread thread_;
};
