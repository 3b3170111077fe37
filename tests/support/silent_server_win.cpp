#include "tests/support/silent_server_win.h"

#include <windows.h>

SilentServer::SilentServer() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  listen(listener_, 16);
  thread_ = std::thread([this] { Serve(); });
}

SilentServer::~SilentServer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  closesocket(listener_);
  WSACleanup();
}

std::string SilentServer::Url(const std::string& pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

int SilentServer::Accepted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

std::vector<unsigned> SilentServer::HeldMs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

// One loop watches the listener and every open connection: a new connection is timed
// from its acceptance; a connection whose client closed it (read gives 0 or fails) is
// recorded. Whatever a client sends is read and dropped.
void SilentServer::Serve() {
  std::vector<Connection> open;
  while (!stopping_) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener_, &readable);
    for (const Connection& c : open) FD_SET(c.socket, &readable);
    timeval wait{0, 20000};
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
    const ULONGLONG now = GetTickCount64();
    for (auto it = open.begin(); it != open.end();) {
      char buffer[512];
      if (FD_ISSET(it->socket, &readable) && recv(it->socket, buffer, sizeof buffer, 0) <= 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.push_back(static_cast<unsigned>(now - it->acceptedAt));
        closesocket(it->socket);
        it = open.erase(it);
      } else {
        ++it;
      }
    }
    if (FD_ISSET(listener_, &readable)) {
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client != INVALID_SOCKET) {
        open.push_back({client, now});
        std::lock_guard<std::mutex> lock(mutex_);
        ++accepted_;
      }
    }
  }
  for (const Connection& c : open) closesocket(c.socket);
}
