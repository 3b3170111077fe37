#include "reference_service/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace refsvc {
namespace {

constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Ipv4Text(const unsigned char* bytes) {
  char text[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, bytes, text, sizeof text) ? text : std::string();
}

std::string Ipv6Text(const unsigned char* bytes) {
  char text[INET6_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET6, bytes, text, sizeof text) ? text : std::string();
}

// Parses `address` ("[v6]" accepted, a zone dropped) into 16 bytes; IPv4 as mapped IPv6.
bool ParseAddress(std::string address, unsigned char (&bytes)[16]) {
  address = Trim(address);
  if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  const auto zone = address.find('%');
  if (zone != std::string::npos) address.erase(zone);
  unsigned char v4[4] = {};
  if (inet_pton(AF_INET, address.c_str(), v4) == 1) {
    std::memcpy(bytes, kMappedPrefix, 12);
    std::memcpy(bytes + 12, v4, 4);
    return true;
  }
  return inet_pton(AF_INET6, address.c_str(), bytes) == 1;
}

bool IsMapped(const unsigned char (&bytes)[16]) { return std::memcmp(bytes, kMappedPrefix, 12) == 0; }

}  // namespace

std::string CanonicalAddress(const std::string& address) {
  unsigned char bytes[16] = {};
  if (!ParseAddress(address, bytes)) return std::string();
  return IsMapped(bytes) ? Ipv4Text(bytes + 12) : Ipv6Text(bytes);
}

std::string ThrottleKeyOf(const std::string& address) {
  unsigned char bytes[16] = {};
  if (!ParseAddress(address, bytes)) return address;
  if (IsMapped(bytes)) return Ipv4Text(bytes + 12);
  std::memset(bytes + 8, 0, 8);
  return Ipv6Text(bytes) + "/64";
}

std::string NetworkKeyOf(const std::string& address) {
  unsigned char bytes[16] = {};
  if (!ParseAddress(address, bytes) || IsMapped(bytes)) return std::string();
  std::memset(bytes + 6, 0, 10);
  return Ipv6Text(bytes) + "/48";
}

std::string GuesserKeyOf(const std::string& address) {
  unsigned char bytes[16] = {};
  if (!ParseAddress(address, bytes)) return address;
  if (!IsMapped(bytes)) return NetworkKeyOf(address);
  bytes[15] = 0;
  return Ipv4Text(bytes + 12) + "/24";
}

bool ClientAddresses::Trust(const std::vector<std::string>& proxies, std::string& error) {
  std::vector<std::string> trusted;
  for (const std::string& proxy : proxies) {
    std::string canonical = CanonicalAddress(proxy);
    if (canonical.empty()) {
      error = "--trusted-proxy needs a numeric IP address, not \"" + proxy + "\"";
      return false;
    }
    trusted.push_back(std::move(canonical));
  }
  trusted_ = std::move(trusted);
  return true;
}

bool ClientAddresses::IsTrusted(const std::string& address) const {
  const std::string canonical = CanonicalAddress(address);
  return !canonical.empty() && std::find(trusted_.begin(), trusted_.end(), canonical) != trusted_.end();
}

std::string ClientAddresses::ClientOf(const std::string& peer, const std::vector<std::string>& forwardedFor) const {
  if (!IsTrusted(peer)) return peer;
  std::vector<std::string> hops;
  for (const std::string& value : forwardedFor) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = value.find(',', start);
      hops.push_back(Trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  // Each proxy appends the address it was connected from: entries to the left of the
  // first untrusted one were written by the client and may be anything.
  for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
    if (IsTrusted(*hop)) continue;
    const std::string canonical = CanonicalAddress(*hop);
    // A trusted proxy that wrote something other than an address is misconfigured; its
    // own address is the only one known.
    return canonical.empty() ? peer : canonical;
  }
  return peer;  // no header, or only proxies in it
}

}  // namespace refsvc
