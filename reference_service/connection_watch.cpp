#include "reference_service/connection_watch.h"

#include <sys/socket.h>

#include <algorithm>

#include "reference_service/client_address.h"

namespace refsvc {
namespace {

// A place taken by MayAccept() and never claimed is given back after this long: the
// library starts a connection right after accepting it, on the same thread.
constexpr std::chrono::seconds kReservationLifetime{2};

int CountOf(const std::map<std::string, int>& counts, const std::string& key) {
  const auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}

void Decrement(std::map<std::string, int>& counts, const std::string& key) {
  const auto count = counts.find(key);
  if (count != counts.end() && --count->second <= 0) counts.erase(count);
}

}  // namespace

ConnectionWatch::ConnectionWatch(unsigned perAddress, unsigned perNetwork, std::chrono::milliseconds deadline,
                                 std::function<bool(const std::string&)> exempt, ConnectionCrowding crowding)
    : perAddress_(perAddress),
      perNetwork_(perNetwork),
      deadline_(deadline),
      crowding_{crowding.crowdedAt, std::max(crowding.crowdedDeadline, kCrowdedDeadlineFloor)},
      exempt_(std::move(exempt)) {}

bool ConnectionWatch::MayAccept(const std::string& address, Clock::time_point now) {
  if (exempt_ && exempt_(address)) return true;
  Place place{ThrottleKeyOf(address), GuesserKeyOf(address), true};
  std::lock_guard<std::mutex> lock(mutex_);
  if (CountOf(perAddressOpen_, place.client) >= static_cast<int>(perAddress_) ||
      CountOf(perNetworkOpen_, place.network) >= static_cast<int>(perNetwork_)) {
    return false;
  }
  // Recorded first and counted second, so that a failure leaves neither.
  const std::string client = place.client;
  const auto reservation = reserved_.emplace(client, Reservation{std::move(place), now});
  try {
    Count(reservation->second.place);
  } catch (...) {
    reserved_.erase(reservation);
    throw;
  }
  return true;
}

void ConnectionWatch::Opened(const void* connection, int socket, const std::string& address, Clock::time_point now) {
  Place place;
  if (!(exempt_ && exempt_(address))) place = Place{ThrottleKeyOf(address), GuesserKeyOf(address), true};
  std::lock_guard<std::mutex> lock(mutex_);
  // The connection is recorded before its reservation is dropped or its place counted,
  // so that a failure on the way loses no place and counts none twice.
  const auto [entry, added] = open_.try_emplace(connection, Entry{socket, place, now});
  if (!added || !place.counted) return;
  const auto reservation = reserved_.find(place.client);
  if (reservation != reserved_.end()) {
    reserved_.erase(reservation);  // its place becomes this connection's
    return;
  }
  // Its reservation was given back already: count it again.
  try {
    Count(place);
  } catch (...) {
    open_.erase(entry);
    throw;
  }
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

void ConnectionWatch::Count(const Place& place) {
  ++perAddressOpen_[place.client];
  try {
    ++perNetworkOpen_[place.network];
  } catch (...) {
    Decrement(perAddressOpen_, place.client);
    throw;
  }
}

void ConnectionWatch::Release(const Place& place) {
  if (!place.counted) return;
  Decrement(perAddressOpen_, place.client);
  Decrement(perNetworkOpen_, place.network);
}

void ConnectionWatch::Closed(const void* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = open_.find(connection);
  if (found == open_.end()) return;
  Release(found->second.place);
  open_.erase(found);
}

int ConnectionWatch::ShutDownOverdue(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto reservation = reserved_.begin(); reservation != reserved_.end();) {
    if (now - reservation->second.since < kReservationLifetime) {
      ++reservation;
      continue;
    }
    Release(reservation->second.place);
    reservation = reserved_.erase(reservation);
  }
  const auto deadline = open_.size() >= crowding_.crowdedAt && crowding_.crowdedDeadline < deadline_
                            ? crowding_.crowdedDeadline
                            : deadline_;
  int shut = 0;
  for (auto& [connection, entry] : open_) {
    if (entry.received || entry.shutDown || now - entry.waitingSince < deadline) continue;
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
  return CountOf(perAddressOpen_, ThrottleKeyOf(address));
}

int ConnectionWatch::OpenFromNetworkOf(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  return CountOf(perNetworkOpen_, GuesserKeyOf(address));
}

}  // namespace refsvc
