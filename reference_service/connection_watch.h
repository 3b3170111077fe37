#pragma once
// The connections the HTTP layer holds: how many each client (an IPv4 address, an IPv6
// /64, as ThrottleKeyOf gives it) and each network (an IPv4 /24, an IPv6 /48, as
// GuesserKeyOf gives it) has open, and how long each has been waiting for a whole
// request. The network bound keeps one client holding a few dozen addresses of its own
// from taking the whole connection total. A client that sends its request a byte
// at a time keeps a connection open without ever being idle, which no inactivity
// time-out catches; a connection that has not delivered a whole request by its deadline
// is shut down here, and the HTTP layer then closes it as it would any dead socket.
// Safe from any thread.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace refsvc {

// While `crowdedAt` connections or more are open, a connection's deadline is
// `crowdedDeadline` (when shorter): clients that hold connections without sending
// requests then give way sooner to those that send them. It is never shorter than
// kCrowdedDeadlineFloor, which leaves a client far away (a TLS handshake and a request
// over several slow round trips) time to be served.
constexpr std::chrono::milliseconds kCrowdedDeadlineFloor{3000};

struct ConnectionCrowding {
  std::size_t crowdedAt = static_cast<std::size_t>(-1);
  std::chrono::milliseconds crowdedDeadline{0};
};

class ConnectionWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // `exempt`: addresses without a per-address bound (trusted proxies, which carry many
  // clients' connections).
  ConnectionWatch(unsigned perAddress, unsigned perNetwork, std::chrono::milliseconds deadline,
                  std::function<bool(const std::string&)> exempt, ConnectionCrowding crowding = ConnectionCrowding());

  // Whether a new connection from `address` stays within its address's and its
  // network's bounds; when it does, its place is taken at once (two connections
  // accepted side by side on two event threads cannot both take the last one). The
  // place is handed to Opened() for the same address, or given back when none follows
  // within a second or two (the library dropped the connection before starting it).
  bool MayAccept(const std::string& address, Clock::time_point now);
  // `connection` identifies it until Closed(); `socket` is shut down at the deadline.
  void Opened(const void* connection, int socket, const std::string& address, Clock::time_point now);
  // A whole request arrived: its handling and answer are not bound by the deadline.
  void RequestReceived(const void* connection);
  // The answer went out: the next request's deadline starts now.
  void RequestDone(const void* connection, Clock::time_point now);
  // Must come before the socket is closed, so that it is never shut down once reused.
  void Closed(const void* connection);
  // Shuts down (once) every socket whose request is overdue, and gives back places
  // taken by MayAccept() that no Opened() followed; gives how many sockets.
  int ShutDownOverdue(Clock::time_point now);
  // Places taken (open or reserved) by the address's client and by its network.
  int OpenFrom(const std::string& address);
  int OpenFromNetworkOf(const std::string& address);

 private:
  // One client's place: its keys in the two tables.
  struct Place {
    std::string client;   // ThrottleKeyOf the address
    std::string network;  // GuesserKeyOf the address
    bool counted = false;  // false: an exempt address, in neither table
  };
  struct Entry {
    int socket;
    Place place;
    Clock::time_point waitingSince;
    bool received = false;
    bool shutDown = false;
  };
  struct Reservation {
    Place place;
    Clock::time_point since;
  };

  // Counts the place in both tables, or (on failure) in neither.
  void Count(const Place& place);
  void Release(const Place& place);

  const unsigned perAddress_;
  const unsigned perNetwork_;
  const std::chrono::milliseconds deadline_;
  const ConnectionCrowding crowding_;
  const std::function<bool(const std::string&)> exempt_;
  std::mutex mutex_;
  std::map<const void*, Entry> open_;
  std::multimap<std::string, Reservation> reserved_;  // by client key, oldest first
  std::map<std::string, int> perAddressOpen_;
  std::map<std::string, int> perNetworkOpen_;
};

}  // namespace refsvc
