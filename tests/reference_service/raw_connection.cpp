#include "raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace refsvc_test {

RawConnection::RawConnection(int port, const std::string& source) {
  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (bind(socket_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(socket_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(socket_);
    socket_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (socket_ >= 0) close(socket_);
}

bool RawConnection::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    pollfd ready{socket_, POLLOUT, 0};
    if (poll(&ready, 1, 5000) != 1 || (ready.revents & (POLLERR | POLLHUP))) return false;
    const ssize_t n = send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::size_t RawConnection::SendFiller(const std::string& head, std::size_t total, char filler) {
  if (!Send(head)) return 0;
  const std::string piece(64 * 1024, filler);
  std::size_t taken = 0;
  while (taken < total) {
    const std::size_t size = std::min(piece.size(), total - taken);
    if (!Send(piece.substr(0, size))) break;
    taken += size;
  }
  return taken;
}

namespace {

// Whether `received` holds a whole answer: its head and as many bytes as it declares.
bool WholeAnswer(const std::string& received) {
  const std::size_t headEnd = received.find("\r\n\r\n");
  if (headEnd == std::string::npos) return false;
  const std::size_t length = received.find("Content-Length: ");
  if (length == std::string::npos || length > headEnd) return false;
  const std::size_t declared = std::strtoul(received.c_str() + length + 16, nullptr, 10);
  return received.size() >= headEnd + 4 + declared;
}

}  // namespace

std::string RawConnection::Receive(std::chrono::milliseconds wait) {
  std::string received;
  char buffer[16 * 1024];
  while (true) {
    pollfd ready{socket_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(wait.count())) != 1) break;
    const ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
    if (WholeAnswer(received)) break;
  }
  return received;
}

bool RawConnection::ClosedWithin(std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd ready{socket_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(std::max<long long>(1, left.count()))) != 1) continue;
    const ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
    if (n <= 0) return true;
  }
  return false;
}

int StatusOf(const std::string& answer) {
  if (answer.compare(0, 9, "HTTP/1.1 ") != 0 && answer.compare(0, 9, "HTTP/1.0 ") != 0) return 0;
  return std::atoi(answer.c_str() + 9);
}

}  // namespace refsvc_test
