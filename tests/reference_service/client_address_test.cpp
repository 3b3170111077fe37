#include "reference_service/client_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using refsvc::ClientAddresses;

TEST(ClientAddress, ForwardedForIsReadOnlyFromATrustedPeerAndOnlyUpToTheFirstUntrustedHop) {
  ClientAddresses clients;
  std::string error;
  ASSERT_TRUE(clients.Trust({"127.0.0.1", "10.0.0.2", "2001:db8::1"}, error));
  struct Case {
    const char* peer;
    std::vector<std::string> forwardedFor;
    const char* client;
  };
  const Case cases[] = {
      {"192.0.2.9", {"198.51.100.7"}, "192.0.2.9"},            // an untrusted peer cannot name another
      {"127.0.0.1", {}, "127.0.0.1"},                          // a proxy's own request
      {"127.0.0.1", {"198.51.100.7"}, "198.51.100.7"},
      {"::ffff:127.0.0.1", {" 198.51.100.7 "}, "198.51.100.7"},  // the same proxy over IPv6
      // The client wrote the left part itself: the right-most untrusted entry counts.
      {"127.0.0.1", {"203.0.113.1, 198.51.100.7"}, "198.51.100.7"},
      {"127.0.0.1", {"203.0.113.1, 198.51.100.7, 10.0.0.2"}, "198.51.100.7"},  // a chain of proxies
      {"127.0.0.1", {"203.0.113.1", "198.51.100.7,10.0.0.2"}, "198.51.100.7"},  // the header twice
      {"2001:db8::1", {"2001:DB8:0:0:1::5"}, "2001:db8::1:0:0:5"},
      {"127.0.0.1", {"10.0.0.2"}, "127.0.0.1"},       // nothing but proxies
      {"127.0.0.1", {"unknown"}, "127.0.0.1"},        // not an address: the proxy's own
      {"127.0.0.1", {"198.51.100.7, garbage"}, "127.0.0.1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clients.ClientOf(c.peer, c.forwardedFor), c.client)
        << c.peer << " / " << (c.forwardedFor.empty() ? "" : c.forwardedFor.back());
  }
  EXPECT_FALSE(clients.Trust({"proxy.example"}, error));
  EXPECT_NE(error, "");
}

TEST(ClientAddress, ThrottleKeysJoinAnIpv6NetworkOfSize64AndSpellIpv4OneWay) {
  const std::pair<const char*, const char*> cases[] = {
      {"198.51.100.7", "198.51.100.7"},
      {"::ffff:198.51.100.7", "198.51.100.7"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
      {"[2001:DB8:1:2::9]", "2001:db8:1:2::/64"},
      {"fe80::1%eth0", "fe80::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
  };
  for (const auto& [address, key] : cases) EXPECT_EQ(refsvc::ThrottleKeyOf(address), key) << address;
}

}  // namespace
