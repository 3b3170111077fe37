#pragma once
// The connections the HTTP layer holds: how many each client (an IPv4 address, an IPv6
// /64, as ThrottleKeyOf gives it) has open, and how
// long each has been waiting for a whole request. A client that sends its request a byte
// at a time keeps a connection open without ever being idle, which no inactivity
// time-out catches; a connection that has not delivered a whole request by its deadline
// is shut down here, and the HTTP layer then closes it as it would any dead socket.
// Safe from any thread.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace refsvc {

class ConnectionWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // `exempt`: addresses without a per-address bound (trusted proxies, which carry many
  // clients' connections).
  ConnectionWatch(unsigned perAddress, std::chrono::milliseconds deadline,
                  std::function<bool(const std::string&)> exempt);

  // Whether a new connection from `address` stays within its address's bound.
  bool MayAccept(const std::string& address);
  // `connection` identifies it until Closed(); `socket` is shut down at the deadline.
  void Opened(const void* connection, int socket, const std::string& address, Clock::time_point now);
  // A whole request arrived: its handling and answer are not bound by the deadline.
  void RequestReceived(const void* connection);
  // The answer went out: the next request's deadline starts now.
  void RequestDone(const void* connection, Clock::time_point now);
  // Must come before the socket is closed, so that it is never shut down once reused.
  void Closed(const void* connection);
  // Shuts down (once) every socket whose request is overdue; gives how many.
  int ShutDownOverdue(Clock::time_point now);
  int OpenFrom(const std::string& address);

 private:
  struct Entry {
    int socket;
    std::string client;  // ThrottleKeyOf the address
    Clock::time_point waitingSince;
    bool received = false;
    bool shutDown = false;
  };

  const unsigned perAddress_;
  const std::chrono::milliseconds deadline_;
  const std::function<bool(const std::string&)> exempt_;
  std::mutex mutex_;
  std::map<const void*, Entry> open_;
  std::map<std::string, int> perAddressOpen_;
};

}  // namespace refsvc
