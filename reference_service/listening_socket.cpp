#include "reference_service/listening_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace refsvc {

ListeningSocket Listen(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    throw std::runtime_error("cannot listen on " + host + ": no such address");
  }
  ListeningSocket listening;
  listening.socket = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  listening.ipv6 = found->ai_family == AF_INET6;
  const int on = 1;
  bool ok = listening.socket >= 0 &&
            setsockopt(listening.socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            bind(listening.socket, found->ai_addr, found->ai_addrlen) == 0 && listen(listening.socket, 511) == 0;
  freeaddrinfo(found);
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  ok = ok && getsockname(listening.socket, reinterpret_cast<sockaddr*>(&bound), &size) == 0;
  if (!ok) {
    if (listening.socket >= 0) close(listening.socket);
    throw std::runtime_error("cannot listen on " + host + (port ? ":" + service : std::string()));
  }
  const auto* address = reinterpret_cast<const sockaddr*>(&bound);
  listening.port = ntohs(address->sa_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(address)->sin6_port
                                                        : reinterpret_cast<const sockaddr_in*>(address)->sin_port);
  return listening;
}

}  // namespace refsvc
