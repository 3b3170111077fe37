#pragma once
// A plain TCP connection to the service that sends bytes exactly as given, from any
// loopback source address: for requests that no HTTP client library would send.
#include <chrono>
#include <cstddef>
#include <string>

namespace refsvc_test {

class RawConnection {
 public:
  // Connects from `source` (any 127.x.y.z, so that tests can act as many clients).
  RawConnection(int port, const std::string& source = "127.0.0.1");
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return socket_ >= 0; }
  // Sends the bytes; false as soon as the service stops taking them (reset or closed).
  bool Send(const std::string& bytes);
  // Sends `total` bytes of `filler` after `head` in 64 KiB pieces until the service
  // stops taking them; gives how many bytes of the filler it took.
  std::size_t SendFiller(const std::string& head, std::size_t total, char filler);
  // What the service sends until a whole answer is in, it closes, or `wait` passes
  // without a byte.
  std::string Receive(std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
  // True when the service closed the connection (or reset it) within `wait`.
  bool ClosedWithin(std::chrono::milliseconds wait);

 private:
  int socket_ = -1;
};

// The status of an HTTP answer's first line; 0 when there is none.
int StatusOf(const std::string& answer);

}  // namespace refsvc_test
