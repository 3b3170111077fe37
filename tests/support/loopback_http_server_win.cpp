#include "tests/support/loopback_http_server_win.h"

#include <windows.h>

#include <stdexcept>

namespace {

constexpr unsigned long long kTrickleStepMs = 500;
constexpr std::size_t kTrickleBodyBytes = 100000;

struct WinsockSession {
  WinsockSession() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockSession() { WSACleanup(); }
};

SOCKET BindLoopback(int& port) {
  static WinsockSession session;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("loopback server cannot bind");
  }
  port = ntohs(address.sin_port);
  return s;
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

void SendAll(SOCKET s, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const int n = send(s, data.data() + sent, static_cast<int>(data.size() - sent), 0);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

struct LoopbackHttpServer::Connection {
  SOCKET socket;
  unsigned long long acceptedAt;
  std::string request;
  bool answered = false;
  std::size_t trickled = 0;
  unsigned long long nextByteAt = 0;
};

LoopbackHttpServer::LoopbackHttpServer(Mode mode) : mode_(mode) {
  listener_ = BindLoopback(port_);
  if (listen(listener_, 16) != 0) throw std::runtime_error("loopback server cannot listen");
  thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  closesocket(listener_);
}

int LoopbackHttpServer::ClosedPort() {
  int port = 0;
  closesocket(BindLoopback(port));
  return port;
}

void LoopbackHttpServer::Set(const std::string& path, Answer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_[path] = std::move(answer);
}

void LoopbackHttpServer::SetFallback(Answer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  fallback_ = std::move(answer);
}

std::string LoopbackHttpServer::Url(const std::string& pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

std::vector<std::string> LoopbackHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

int LoopbackHttpServer::Accepted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

std::vector<unsigned> LoopbackHttpServer::HeldMs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

// One loop watches the listener and every open connection, so that a held connection
// never keeps the next one waiting.
void LoopbackHttpServer::Serve() {
  std::vector<Connection> open;
  while (!stopping_) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener_, &readable);
    for (const Connection& c : open) FD_SET(c.socket, &readable);
    timeval wait{0, 20000};
    const int ready = select(0, &readable, nullptr, nullptr, &wait);
    const unsigned long long now = GetTickCount64();
    for (auto it = open.begin(); it != open.end();) {
      if (ready > 0 && FD_ISSET(it->socket, &readable) && !Receive(*it)) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!it->answered || mode_ != Mode::kAnswer) held_.push_back(static_cast<unsigned>(now - it->acceptedAt));
        closesocket(it->socket);
        it = open.erase(it);
        continue;
      }
      if (mode_ == Mode::kTrickle) Trickle(*it, now);
      ++it;
    }
    if (ready > 0 && FD_ISSET(listener_, &readable)) {
      const SOCKET client = accept(listener_, nullptr, nullptr);
      if (client != INVALID_SOCKET) {
        open.push_back({client, now, {}});
        std::lock_guard<std::mutex> lock(mutex_);
        ++accepted_;
      }
    }
  }
  for (const Connection& c : open) closesocket(c.socket);
}

bool LoopbackHttpServer::Receive(Connection& connection) {
  char chunk[1024];
  const int n = recv(connection.socket, chunk, sizeof chunk, 0);
  if (n <= 0) return false;  // the client closed it
  // Whatever comes after the request is read and dropped.
  if (connection.answered) return true;
  connection.request.append(chunk, static_cast<std::size_t>(n));
  if (connection.request.find("\r\n\r\n") == std::string::npos) return true;
  connection.answered = true;

  const std::size_t start = connection.request.find(' ') + 1;
  const std::string target = connection.request.substr(start, connection.request.find(' ', start) - start);
  const std::string path = target.substr(0, target.find('?'));
  Answer answer;
  bool wasSet = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(target);
    auto it = answers_.find(path);
    wasSet = it != answers_.end();
    answer = wasSet ? it->second : fallback_;
  }
  switch (mode_) {
    case Mode::kSilent:
      return true;
    case Mode::kTrickle: {
      // A body Set for the path goes out at once, as the head of the trickled one.
      const std::string head = wasSet ? answer.body.substr(0, kTrickleBodyBytes) : std::string();
      SendAll(connection.socket, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                     std::to_string(kTrickleBodyBytes) + "\r\nConnection: close\r\n\r\n" + head);
      connection.trickled = head.size();
      connection.nextByteAt = GetTickCount64() + kTrickleStepMs;
      return true;
    }
    case Mode::kAnswer:
      break;
  }
  SendAll(connection.socket, "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) +
                                 "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                 std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body);
  shutdown(connection.socket, SD_SEND);
  return false;
}

void LoopbackHttpServer::Trickle(Connection& connection, unsigned long long now) {
  if (!connection.answered || connection.trickled >= kTrickleBodyBytes || now < connection.nextByteAt) return;
  if (send(connection.socket, "x", 1, 0) == 1) ++connection.trickled;
  connection.nextByteAt = now + kTrickleStepMs;
}
