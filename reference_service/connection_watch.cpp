#include "reference_service/connection_watch.h"

#include <sys/socket.h>

#include "reference_service/client_address.h"

namespace refsvc {

ConnectionWatch::ConnectionWatch(unsigned perAddress, std::chrono::milliseconds deadline,
                                 std::function<bool(const std::string&)> exempt)
    : perAddress_(perAddress), deadline_(deadline), exempt_(std::move(exempt)) {}

bool ConnectionWatch::MayAccept(const std::string& address) {
  if (exempt_ && exempt_(address)) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = perAddressOpen_.find(ThrottleKeyOf(address));
  return found == perAddressOpen_.end() || found->second < static_cast<int>(perAddress_);
}

void ConnectionWatch::Opened(const void* connection, int socket, const std::string& address, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string key = ThrottleKeyOf(address);
  open_[connection] = Entry{socket, key, now};
  ++perAddressOpen_[key];
}

void ConnectionWatch::RequestReceived(const void* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = open_.find(connection);
  if (found != open_.end()) found->second.received = true;
}

void ConnectionWatch::RequestDone(const void* connection, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = open_.find(connection);
  if (found == open_.end()) return;
  found->second.received = false;
  found->second.waitingSince = now;
}

void ConnectionWatch::Closed(const void* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = open_.find(connection);
  if (found == open_.end()) return;
  const auto count = perAddressOpen_.find(found->second.client);
  if (count != perAddressOpen_.end() && --count->second <= 0) perAddressOpen_.erase(count);
  open_.erase(found);
}

int ConnectionWatch::ShutDownOverdue(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  int shut = 0;
  for (auto& [connection, entry] : open_) {
    if (entry.received || entry.shutDown || now - entry.waitingSince < deadline_) continue;
    // The socket stays open (its owner closes it); reading and writing on it now fail,
    // which the HTTP layer handles as a client gone.
    shutdown(entry.socket, SHUT_RDWR);
    entry.shutDown = true;
    ++shut;
  }
  return shut;
}

int ConnectionWatch::OpenFrom(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = perAddressOpen_.find(ThrottleKeyOf(address));
  return found == perAddressOpen_.end() ? 0 : found->second;
}

}  // namespace refsvc
