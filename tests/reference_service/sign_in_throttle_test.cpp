#include "reference_service/sign_in_throttle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

using refsvc::SignInThrottle;
using std::chrono::seconds;
using TimePoint = SignInThrottle::Clock::time_point;

// One failed attempt, unless the throttle refuses it.
void Fail(SignInThrottle& throttle, const std::string& peer, TimePoint now, std::uint64_t source = 1) {
  if (throttle.Begin(peer, source, now)) throttle.Finish(peer, source, true, now);
}

// Whether an attempt would be let through now; a successful one leaves nothing behind.
bool Allowed(SignInThrottle& throttle, const std::string& peer, TimePoint now) {
  if (!throttle.Begin(peer, 0, now)) return false;
  throttle.Finish(peer, 0, false, now);
  return true;
}

TEST(SignInThrottle, TenFailuresWithinAMinuteBlockThatPeerForAMinute) {
  SignInThrottle throttle;
  const auto start = SignInThrottle::Clock::time_point() + seconds(1000);
  for (int i = 0; i < 9; ++i) Fail(throttle, "192.0.2.1", start + seconds(i * 6));
  EXPECT_TRUE(Allowed(throttle, "192.0.2.1", start + seconds(54)));
  Fail(throttle, "192.0.2.1", start + seconds(59));
  EXPECT_FALSE(Allowed(throttle, "192.0.2.1", start + seconds(59)));
  EXPECT_FALSE(Allowed(throttle, "192.0.2.1", start + seconds(118)));
  EXPECT_TRUE(Allowed(throttle, "192.0.2.2", start + seconds(60)));  // another peer
  EXPECT_TRUE(Allowed(throttle, "192.0.2.1", start + seconds(119)));
  // The block leaves no failures behind: nine more do not block again.
  for (int i = 0; i < 9; ++i) Fail(throttle, "192.0.2.1", start + seconds(120));
  EXPECT_TRUE(Allowed(throttle, "192.0.2.1", start + seconds(120)));
}

TEST(SignInThrottle, FailuresOlderThanTheWindowDoNotCount) {
  SignInThrottle throttle;
  const auto start = SignInThrottle::Clock::time_point() + seconds(1000);
  for (int i = 0; i < 30; ++i) Fail(throttle, "192.0.2.1", start + seconds(i * 7));  // 8.6 a minute
  EXPECT_TRUE(Allowed(throttle, "192.0.2.1", start + seconds(30 * 7)));
}

TEST(SignInThrottle, ManyPeersNeitherGrowTheTableNorLiftABlock) {
  refsvc::ThrottleLimits limits;
  limits.maxTrackedPeers = 3;
  limits.maxFailures = 2;
  SignInThrottle throttle(limits);
  const auto start = SignInThrottle::Clock::time_point() + seconds(1000);
  Fail(throttle, "blocked", start);
  Fail(throttle, "blocked", start);
  for (int i = 0; i < 1000; ++i) Fail(throttle, "peer" + std::to_string(i), start + seconds(1));
  EXPECT_FALSE(Allowed(throttle, "blocked", start + seconds(2)));
  // peer0's failure was forgotten to make room: one more does not block it.
  Fail(throttle, "peer0", start + seconds(2));
  EXPECT_TRUE(Allowed(throttle, "peer0", start + seconds(2)));
  Fail(throttle, "peer999", start + seconds(2));
  EXPECT_FALSE(Allowed(throttle, "peer999", start + seconds(2)));
}

TEST(SignInThrottle, AttemptsUnderWayCountSoThatParallelOnesCannotOvershoot) {
  SignInThrottle throttle;
  const auto now = SignInThrottle::Clock::time_point() + seconds(1000);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(throttle.Begin("192.0.2.1", 1, now)) << i;
  EXPECT_FALSE(throttle.Begin("192.0.2.1", 1, now));
  // A success is taken back and frees its place; failures start the block.
  throttle.Finish("192.0.2.1", 1, false, now);
  EXPECT_TRUE(throttle.Begin("192.0.2.1", 1, now));
  for (int i = 0; i < 10; ++i) throttle.Finish("192.0.2.1", 1, true, now);
  EXPECT_FALSE(Allowed(throttle, "192.0.2.1", now + seconds(59)));
  EXPECT_TRUE(Allowed(throttle, "192.0.2.1", now + seconds(60)));
}

TEST(SignInThrottle, ABlockNeedsFailuresFromAtLeastTheGivenNumberOfSources) {
  refsvc::ThrottleLimits limits;
  limits.maxFailures = 30;
  limits.minSources = 3;
  const struct {
    int sources;
    int failuresEach;
    bool blocked;
  } cases[] = {
      {1, 1000, false},  // one source alone never gets there, however long it goes on
      {2, 1000, false},
      {3, 10, true},
      {3, 9, false},
      {4, 8, true},
  };
  for (const auto& c : cases) {
    SignInThrottle throttle(limits);
    const auto start = SignInThrottle::Clock::time_point() + seconds(1000);
    for (int i = 0; i < c.failuresEach; ++i) {
      for (int source = 1; source <= c.sources; ++source) {
        Fail(throttle, "alice@example.test", start, static_cast<std::uint64_t>(source));
      }
    }
    EXPECT_EQ(!Allowed(throttle, "alice@example.test", start), c.blocked)
        << c.sources << " sources, " << c.failuresEach << " failures each";
  }
}

}  // namespace
