#pragma once
// The service's listening socket, opened before the HTTP layer starts so that the port is
// known (and connections wait in the backlog) until it serves.
#include <string>

namespace refsvc {

struct ListeningSocket {
  int socket = -1;  // non-blocking, close-on-exec; the caller owns it
  int port = 0;     // the one bound (the system's choice for port 0)
  bool ipv6 = false;
};

// Throws std::runtime_error when the address cannot be resolved or bound.
ListeningSocket Listen(const std::string& host, int port);

}  // namespace refsvc
