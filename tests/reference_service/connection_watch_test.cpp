// The connection watch's bounds per address and per network, the places MayAccept
// takes before the library starts a connection, and the addresses exempt from both.
#include "reference_service/connection_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using refsvc::ConnectionWatch;

const ConnectionWatch::Clock::time_point kStart{};

bool Proxy(const std::string& address) { return address == "127.0.0.1"; }

TEST(ConnectionWatch, BoundsEachAddressAndEachNetwork) {
  ConnectionWatch watch(2, 3, 5s, Proxy);
  EXPECT_TRUE(watch.MayAccept("192.0.2.1", kStart));
  EXPECT_TRUE(watch.MayAccept("192.0.2.1", kStart));
  EXPECT_FALSE(watch.MayAccept("192.0.2.1", kStart)) << "the address's bound";
  EXPECT_TRUE(watch.MayAccept("192.0.2.2", kStart));
  EXPECT_FALSE(watch.MayAccept("192.0.2.3", kStart)) << "the /24's bound";
  EXPECT_TRUE(watch.MayAccept("192.0.3.1", kStart)) << "another /24";
  // IPv6: /64 for the address, /48 for the network.
  EXPECT_TRUE(watch.MayAccept("2001:db8:1:1::1", kStart));
  EXPECT_TRUE(watch.MayAccept("2001:db8:1:1::2", kStart));
  EXPECT_FALSE(watch.MayAccept("2001:db8:1:1::3", kStart)) << "the /64's bound";
  EXPECT_TRUE(watch.MayAccept("2001:db8:1:2::1", kStart));
  EXPECT_FALSE(watch.MayAccept("2001:db8:1:3::1", kStart)) << "the /48's bound";
  // A trusted proxy is bound by neither, and counts against neither.
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(watch.MayAccept("127.0.0.1", kStart));
    watch.Opened(reinterpret_cast<const void*>(0x100 + i), -1, "127.0.0.1", kStart);
  }
  EXPECT_EQ(watch.OpenFromNetworkOf("127.0.0.2"), 0);
  EXPECT_TRUE(watch.MayAccept("127.0.0.2", kStart));
}

TEST(ConnectionWatch, APlaceTakenAtAcceptIsHandedOnOrGivenBack) {
  ConnectionWatch watch(1, 8, 5s, nullptr);
  int connection = 0;
  // Taken at accept: a second accept before the first connection starts is refused.
  ASSERT_TRUE(watch.MayAccept("192.0.2.1", kStart));
  EXPECT_FALSE(watch.MayAccept("192.0.2.1", kStart));
  watch.Opened(&connection, -1, "192.0.2.1", kStart);
  EXPECT_EQ(watch.OpenFrom("192.0.2.1"), 1) << "the place is handed on, not counted twice";
  watch.ShutDownOverdue(kStart + 3s);
  EXPECT_EQ(watch.OpenFrom("192.0.2.1"), 1) << "an open connection keeps its place";
  watch.Closed(&connection);
  EXPECT_EQ(watch.OpenFrom("192.0.2.1"), 0);
  EXPECT_EQ(watch.OpenFromNetworkOf("192.0.2.1"), 0);

  // Never started: the place comes back once the reservation has lapsed, not before.
  ASSERT_TRUE(watch.MayAccept("192.0.2.1", kStart));
  watch.ShutDownOverdue(kStart + 1s);
  EXPECT_FALSE(watch.MayAccept("192.0.2.1", kStart + 1s));
  watch.ShutDownOverdue(kStart + 3s);
  EXPECT_EQ(watch.OpenFromNetworkOf("192.0.2.1"), 0);
  EXPECT_TRUE(watch.MayAccept("192.0.2.1", kStart + 3s));
  // Started after its reservation lapsed: counted again, and freed once when closed.
  watch.ShutDownOverdue(kStart + 6s);
  watch.Opened(&connection, -1, "192.0.2.1", kStart + 6s);
  EXPECT_EQ(watch.OpenFrom("192.0.2.1"), 1);
  watch.Closed(&connection);
  EXPECT_EQ(watch.OpenFrom("192.0.2.1"), 0);

  // An address read as no text at all is bound, and freed when closed, like any other.
  ASSERT_TRUE(watch.MayAccept("", kStart));
  EXPECT_FALSE(watch.MayAccept("", kStart));
  watch.Opened(&connection, -1, "", kStart);
  watch.Closed(&connection);
  EXPECT_TRUE(watch.MayAccept("", kStart));
}

TEST(ConnectionWatch, ACrowdedServiceWaitsLessForARequest) {
  // A crowded deadline of 1 s asked for: 3 s, what a distant client needs, in effect.
  ConnectionWatch watch(8, 8, 5s, nullptr, refsvc::ConnectionCrowding{3, 1s});
  int connections[3] = {};
  const auto open = [&](int count) {
    for (int i = 0; i < count; ++i) watch.Opened(&connections[i], -1, "192.0.2." + std::to_string(i), kStart);
  };
  open(2);
  EXPECT_EQ(watch.ShutDownOverdue(kStart + 2s), 0) << "two open: the usual deadline";
  EXPECT_EQ(watch.ShutDownOverdue(kStart + 5s), 2);
  for (int i = 0; i < 2; ++i) watch.Closed(&connections[i]);
  open(3);
  watch.RequestReceived(&connections[2]);  // being answered: no deadline
  EXPECT_EQ(watch.ShutDownOverdue(kStart + 2900ms), 0) << "three open: not before the floor";
  EXPECT_EQ(watch.ShutDownOverdue(kStart + 3s), 2) << "three open: the crowded deadline";
}

}  // namespace
