#pragma once
// Who a request comes from. Behind a proxy every connection is the proxy's, so a proxy
// the operator names passes the client's address in X-Forwarded-For; from any other peer
// that header is a client's own claim and is ignored.
#include <string>
#include <vector>

namespace refsvc {

class ClientAddresses {
 public:
  // Proxies given as numeric IPv4 or IPv6 addresses; false (and nothing kept) when one
  // is not such an address.
  bool Trust(const std::vector<std::string>& proxies, std::string& error);

  // The client's address: the peer's, or for a trusted peer the right-most
  // X-Forwarded-For entry that is not itself a trusted proxy. `forwardedFor` holds the
  // header's values in the order received (a header may come more than once).
  std::string ClientOf(const std::string& peer, const std::vector<std::string>& forwardedFor) const;

  bool IsTrusted(const std::string& address) const;

 private:
  std::vector<std::string> trusted_;  // canonical form, see CanonicalAddress
};

// The address in one spelling ("::ffff:192.0.2.1" and "192.0.2.1" alike, IPv6 compressed,
// no zone); empty when it is not a numeric IP address.
std::string CanonicalAddress(const std::string& address);

// What failed sign-ins are counted against: an IPv4 address, or the /64 network of an
// IPv6 address (one subscriber commonly holds a whole /64). Text that is no address is
// kept as it is.
std::string ThrottleKeyOf(const std::string& address);

// One guesser against an e-mail address's budget: the /24 network of an IPv4 address,
// the /48 of an IPv6 address (see NetworkKeyOf). Text that is no address is kept as it is.
std::string GuesserKeyOf(const std::string& address);

// The /48 network of an IPv6 address, what one site is commonly given, so that a client
// cannot escape its budget by moving between its own /64s. Empty for anything else.
std::string NetworkKeyOf(const std::string& address);

}  // namespace refsvc
