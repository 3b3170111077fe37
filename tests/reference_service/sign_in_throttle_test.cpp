#include "reference_service/sign_in_throttle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using refsvc::SignInThrottle;
using std::chrono::seconds;

TEST(SignInThrottle, TenFailuresWithinAMinuteBlockThatPeerForAMinute) {
  SignInThrottle throttle;
  const auto start = SignInThrottle::Clock::time_point() + seconds(1000);
  for (int i = 0; i < 9; ++i) throttle.RecordFailure("192.0.2.1", start + seconds(i * 6));
  EXPECT_TRUE(throttle.Allowed("192.0.2.1", start + seconds(54)));
  throttle.RecordFailure("192.0.2.1", start + seconds(59));
  EXPECT_FALSE(throttle.Allowed("192.0.2.1", start + seconds(59)));
  EXPECT_FALSE(throttle.Allowed("192.0.2.1", start + seconds(118)));
  EXPECT_TRUE(throttle.Allowed("192.0.2.2", start + seconds(60)));  // another peer
  EXPECT_TRUE(throttle.Allowed("192.0.2.1", start + seconds(119)));
  // The block leaves no failures behind: nine more do not block again.
  for (int i = 0; i < 9; ++i) throttle.RecordFailure("192.0.2.1", start + seconds(120));
  EXPECT_TRUE(throttle.Allowed("192.0.2.1", start + seconds(120)));
}

TEST(SignInThrottle, FailuresOlderThanTheWindowDoNotCount) {
  SignInThrottle throttle;
  const auto start = SignInThrottle::Clock::time_point() + seconds(1000);
  for (int i = 0; i < 30; ++i) throttle.RecordFailure("192.0.2.1", start + seconds(i * 7));  // 8.6 a minute
  EXPECT_TRUE(throttle.Allowed("192.0.2.1", start + seconds(30 * 7)));
}

TEST(SignInThrottle, ManyPeersNeitherGrowTheTableNorLiftABlock) {
  refsvc::ThrottleLimits limits;
  limits.maxTrackedPeers = 3;
  limits.maxFailures = 2;
  SignInThrottle throttle(limits);
  const auto start = SignInThrottle::Clock::time_point() + seconds(1000);
  throttle.RecordFailure("blocked", start);
  throttle.RecordFailure("blocked", start);
  for (int i = 0; i < 1000; ++i) throttle.RecordFailure("peer" + std::to_string(i), start + seconds(1));
  EXPECT_FALSE(throttle.Allowed("blocked", start + seconds(2)));
  // peer0's failure was forgotten to make room: one more does not block it.
  throttle.RecordFailure("peer0", start + seconds(2));
  EXPECT_TRUE(throttle.Allowed("peer0", start + seconds(2)));
  throttle.RecordFailure("peer999", start + seconds(2));
  EXPECT_FALSE(throttle.Allowed("peer999", start + seconds(2)));
}

}  // namespace
