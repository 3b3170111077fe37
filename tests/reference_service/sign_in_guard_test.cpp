// Sign-in behind a proxy: failed sign-ins are held against the client that made them
// and against the e-mail address tried, never against everybody behind the proxy; and a
// burst of sign-ins waits for a bounded number of ID checks.
#include "reference_service/sign_in_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_service.h"

namespace {

using refsvc_test::kAlice;
using refsvc_test::kBob;
using refsvc_test::PercentEncode;

class ProxiedSignInTest : public refsvc_test::ServiceTest {
 public:
  void SetUp() override {
    refsvc::Options options = refsvc_test::WithControls();
    options.trustedProxies = {"127.0.0.1"};
    options.throttleClock = [this] {
      return refsvc::SignInGuard::Clock::time_point() + std::chrono::seconds(1000 + elapsedSeconds_.load());
    };
    Start(std::move(options));
  }

  // A sign-in as the proxy passes it on for `client`: the status and the body.
  std::pair<int, std::string> SignIn(const std::string& client, const std::string& email, const std::string& id) {
    const std::string target = "/access/api/web-account.php?method=get_account_id&reg_email=" + PercentEncode(email) +
                               "&reg_id=" + PercentEncode(id);
    const auto result = Client().Get(target.c_str(), {{"X-Forwarded-For", client}});
    if (!result) return {0, "<no answer>"};
    return {result->status, result->body};
  }

  void FailTimes(int times, const std::string& client, const std::string& email) {
    for (int i = 0; i < times; ++i) SignIn(client, email, "WRONG" + std::to_string(i));
  }

  std::atomic<int> elapsedSeconds_{0};
};

const std::pair<int, std::string> kAliceIn{200, kAlice};
const std::pair<int, std::string> kBobIn{200, kBob};

TEST_F(ProxiedSignInTest, OneGuessingClientIsStoppedWithoutShuttingOutOthersOrItsOwnLaterSignIns) {
  const std::string guesser = "198.51.100.7";
  int refused = 0;
  for (int i = 0; i < 30; ++i) {
    const auto [status, body] = SignIn(guesser, "alice@example.test", "WRONG" + std::to_string(i));
    EXPECT_TRUE(status == 200 ? body.empty() : status == 429) << status;
    refused += status == 429;
  }
  EXPECT_EQ(refused, 20);
  // The guesser's block holds even with the right ID, and with a forged hop to its left.
  EXPECT_EQ(SignIn(guesser, "bob@example.test", "BOB2").first, 429);
  EXPECT_EQ(SignIn("203.0.113.50, " + guesser, "bob@example.test", "BOB2").first, 429);
  // Everybody else behind the proxy signs in as usual, to the account guessed at too.
  EXPECT_EQ(SignIn("203.0.113.9", "alice@example.test", "ALICE1"), kAliceIn);
  EXPECT_EQ(SignIn("203.0.113.10", "bob@example.test", "BOB2"), kBobIn);
  // Once its budget has refilled, the guesser's own sign-in goes through again.
  elapsedSeconds_ += 61;
  EXPECT_EQ(SignIn(guesser, "bob@example.test", "BOB2"), kBobIn);
}

TEST_F(ProxiedSignInTest, AddressesOfOneIpv6NetworkShareOneBudget) {
  for (int host = 1; host <= 10; ++host) SignIn("2001:db8:1:2::" + std::to_string(host), "x@example.test", "WRONG");
  EXPECT_EQ(SignIn("2001:db8:1:2:ffff::1", "bob@example.test", "BOB2").first, 429);
  EXPECT_EQ(SignIn("2001:db8:1:3::1", "bob@example.test", "BOB2"), kBobIn);
}

TEST_F(ProxiedSignInTest, AnEmailAddressGuessedFromManyClientsIsRefusedAloneAndForAWhile) {
  // Three networks: addresses of one IPv4 /24 count as one guesser.
  for (const char* client : {"192.0.2.1", "198.51.100.1", "198.18.0.1"}) FailTimes(10, client, "alice@example.test");
  const auto refused = SignIn("203.0.113.9", "alice@example.test", "ALICE1");
  EXPECT_EQ(refused.first, 429);
  EXPECT_NE(refused.second.find("e-mail address"), std::string::npos) << refused.second;
  EXPECT_EQ(SignIn("203.0.113.9", "bob@example.test", "BOB2"), kBobIn);
  // An address without an account is refused the same way: the refusal tells nothing.
  for (const char* client : {"192.0.2.4", "198.51.100.4", "198.18.0.4"}) FailTimes(10, client, "nobody@example.test");
  EXPECT_EQ(SignIn("203.0.113.9", "nobody@example.test", "X").first, 429);
  elapsedSeconds_ += 15 * 60;
  EXPECT_EQ(SignIn("203.0.113.9", "alice@example.test", "ALICE1"), kAliceIn);
}

TEST_F(ProxiedSignInTest, AnIpv6SiteMovingBetweenItsNetworksHasABudgetToo) {
  for (int network = 1; network <= 4; ++network) {
    FailTimes(10, "2001:db8:5:" + std::to_string(network) + "::1", "x@example.test");
  }
  const auto refused = SignIn("2001:db8:5:99::1", "bob@example.test", "BOB2");
  EXPECT_EQ(refused.first, 429);
  EXPECT_NE(refused.second.find("network"), std::string::npos) << refused.second;
  EXPECT_EQ(SignIn("2001:db8:6:1::1", "bob@example.test", "BOB2"), kBobIn);
}

TEST_F(ProxiedSignInTest, TheAccountPageSharesTheBudgets) {
  for (int i = 0; i < 10; ++i) {
    const auto page = Client().Post("/account/", {{"X-Forwarded-For", "198.51.100.7"}},
                                    "email=alice%40example.test&id=WRONG" + std::to_string(i),
                                    "application/x-www-form-urlencoded");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
  }
  const auto page = Client().Post("/account/", {{"X-Forwarded-For", "198.51.100.7"}},
                                  "email=bob%40example.test&id=BOB2", "application/x-www-form-urlencoded");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 429);
  EXPECT_EQ(page->get_header_value("Retry-After"), "60");
  EXPECT_EQ(SignIn("198.51.100.7", "bob@example.test", "BOB2").first, 429);
}

TEST_F(ProxiedSignInTest, RightIdsAreAlsoCheckedOnlySoOftenForOneClient) {
  for (int i = 0; i < 60; ++i) ASSERT_EQ(SignIn("198.51.100.7", "bob@example.test", "BOB2"), kBobIn) << i;
  EXPECT_EQ(SignIn("198.51.100.7", "bob@example.test", "BOB2").first, 429);
  EXPECT_EQ(SignIn("198.51.100.8", "bob@example.test", "BOB2"), kBobIn);
  elapsedSeconds_ += 61;
  EXPECT_EQ(SignIn("198.51.100.7", "bob@example.test", "BOB2"), kBobIn);
}

TEST_F(ProxiedSignInTest, ForwardedForFromAnUntrustedPeerIsIgnored) {
  refsvc::Options options = refsvc_test::WithControls();  // no trusted proxy
  Start(std::move(options));
  for (int i = 1; i <= 10; ++i) SignIn("192.0.2." + std::to_string(i), "x@example.test", "WRONG");
  EXPECT_EQ(SignIn("192.0.2.99", "bob@example.test", "BOB2").first, 429);
}

TEST(SignInGuard, FewerGuessersThanItTakesNeverShutTheOwnerOut) {
  // Each guesser tries as often as its budget lets it, every second for twenty minutes;
  // then the owner signs in from elsewhere. Checks are stand-ins: only the budgets count.
  const struct {
    std::vector<std::string> guessers;
    bool ownerSignsIn;
  } cases[] = {
      {{"198.51.100.7"}, true},
      {{"2001:db8:7:1::1"}, true},
      {{"2001:db8:7:1::1", "2001:db8:7:2::1", "2001:db8:7:3::1"}, true},  // one /48
      {{"198.51.100.7", "198.51.100.8"}, true},
      {{"198.51.100.7", "198.51.100.8", "198.51.100.9"}, true},  // one IPv4 /24
      {{"198.51.100.7", "198.51.101.8", "198.51.102.9"}, false},
  };
  for (const auto& c : cases) {
    refsvc::SignInGuard::Clock::time_point now{std::chrono::seconds(1000)};
    refsvc::SignInGuard guard(refsvc::SignInLimits(), [&now] { return now; });
    for (int second = 0; second < 20 * 60; ++second, now += std::chrono::seconds(1)) {
      for (const std::string& guesser : c.guessers) {
        while (guard.Attempt(guesser, "alice@example.test", [] { return refsvc::IdCheck::kMismatch; }) == refsvc::SignInRefusal::kNone) {
        }
      }
    }
    bool checked = false;
    const auto owner = guard.Attempt("203.0.113.9", "Alice@example.test", [&checked] {
      checked = true;
      return refsvc::IdCheck::kMatch;
    });
    EXPECT_EQ(owner == refsvc::SignInRefusal::kNone && checked, c.ownerSignsIn) << c.guessers.size() << " guessers";
  }
}

TEST(SignInGuard, RightIdsFromManyNetworksOfOneIpv6SiteAreCheckedOnlySoOften) {
  refsvc::SignInGuard::Clock::time_point now{std::chrono::seconds(1000)};
  const refsvc::SignInLimits limits;
  refsvc::SignInGuard guard(limits, [&now] { return now; });
  const auto signIn = [&guard](const std::string& client) {
    return guard.Attempt(client, "bob@example.test", [] { return refsvc::IdCheck::kMatch; });
  };
  // Each /64 signs in until refused; the site as a whole runs out first.
  int checked = 0;
  refsvc::SignInRefusal refusal = refsvc::SignInRefusal::kNone;
  for (int network = 1; network <= 20 && refusal != refsvc::SignInRefusal::kNetworkChecksThrottled; ++network) {
    while ((refusal = signIn("2001:db8:9:" + std::to_string(network) + "::1")) == refsvc::SignInRefusal::kNone) ++checked;
  }
  EXPECT_EQ(checked, limits.networkChecks.maxFailures);
  EXPECT_EQ(refusal, refsvc::SignInRefusal::kNetworkChecksThrottled);
  // The pause told is this budget's, not that of the site's failures.
  EXPECT_EQ(guard.RetryAfterSeconds(refusal), limits.networkChecks.block.count());
  EXPECT_EQ(signIn("2001:db8:9:77::1"), refsvc::SignInRefusal::kNetworkChecksThrottled);
  // Other sites and IPv4 clients keep their check places.
  EXPECT_EQ(signIn("2001:db8:a:1::1"), refsvc::SignInRefusal::kNone);
  EXPECT_EQ(signIn("198.51.100.7"), refsvc::SignInRefusal::kNone);
  now += limits.networkChecks.window + std::chrono::seconds(1);
  EXPECT_EQ(signIn("2001:db8:9:77::1"), refsvc::SignInRefusal::kNone);
}

TEST(HashCheckGate, TurnsAwayACallerOnlyWhenNoPlaceComesFreeWithinTheWait) {
  refsvc::HashCheckGate gate(1, std::chrono::milliseconds(50));
  {
    refsvc::HashCheckPlace first(gate);
    ASSERT_TRUE(first.Entered());
    EXPECT_FALSE(refsvc::HashCheckPlace(gate).Entered());
  }
  refsvc::HashCheckPlace afterwards(gate);
  EXPECT_TRUE(afterwards.Entered());
}

TEST(HashCheckGate, TurnsAwayAtOnceWhenAsManyCallersWaitAsThereArePlaces) {
  const auto wait = std::chrono::seconds(20);
  refsvc::HashCheckGate gate(1, wait);
  ASSERT_TRUE(gate.Enter());
  std::thread waiter([&gate] {
    if (gate.Enter()) gate.Leave();
  });
  while (gate.Waiting() == 0) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(gate.Enter());
  // A queued caller would have waited the whole wait, as the waiter does.
  EXPECT_LT(std::chrono::steady_clock::now() - start, wait / 2);
  gate.Leave();
  waiter.join();
}

}  // namespace

TEST(SignInGuard, EachRefusalTellsTheRefusingBudgetsOwnPause) {
  refsvc::SignInLimits limits;
  limits.client.block = std::chrono::seconds(11);
  limits.network.block = std::chrono::seconds(22);
  limits.email.block = std::chrono::seconds(33);
  limits.clientChecks.block = std::chrono::seconds(44);
  limits.clientChecks.maxFailures = 3;
  limits.networkChecks.block = std::chrono::seconds(55);
  refsvc::SignInGuard guard(limits, {});
  // Right IDs from one client: the check budget refuses, not the failure budget.
  for (int i = 0; i < limits.clientChecks.maxFailures; ++i) {
    EXPECT_EQ(guard.Attempt("198.51.100.9", "carol@example.test", [] { return refsvc::IdCheck::kMatch; }),
              refsvc::SignInRefusal::kNone);
  }
  EXPECT_EQ(guard.Attempt("198.51.100.9", "carol@example.test", [] { return refsvc::IdCheck::kMatch; }),
            refsvc::SignInRefusal::kClientChecksThrottled);
  const struct {
    refsvc::SignInRefusal refusal;
    int seconds;
  } cases[] = {{refsvc::SignInRefusal::kClientThrottled, 11},       {refsvc::SignInRefusal::kNetworkThrottled, 22},
               {refsvc::SignInRefusal::kEmailThrottled, 33},        {refsvc::SignInRefusal::kClientChecksThrottled, 44},
               {refsvc::SignInRefusal::kNetworkChecksThrottled, 55}, {refsvc::SignInRefusal::kBusy, 1}};
  for (const auto& c : cases) EXPECT_EQ(guard.RetryAfterSeconds(c.refusal), c.seconds) << static_cast<int>(c.refusal);
}

namespace {

// Three networks lock the e-mail address out.
void LockOut(refsvc::SignInGuard& guard, const std::string& email) {
  for (const char* guesser : {"192.0.2.1", "198.51.100.1", "198.18.0.1"}) {
    while (guard.Attempt(guesser, email, [] { return refsvc::IdCheck::kMismatch; }) == refsvc::SignInRefusal::kNone) {
    }
  }
}

TEST(SignInGuard, AClientThatSignedInLatelyIsNotHeldBackByItsAccountsLockOut) {
  refsvc::SignInGuard::Clock::time_point now{std::chrono::seconds(1000)};
  refsvc::SignInGuard guard(refsvc::SignInLimits(), [&now] { return now; });
  const auto signIn = [&guard](const std::string& client) {
    return guard.Attempt(client, "alice@example.test", [] { return refsvc::IdCheck::kMatch; });
  };
  ASSERT_EQ(signIn("203.0.113.5"), refsvc::SignInRefusal::kNone);
  now += std::chrono::hours(24 * 29);
  LockOut(guard, "alice@example.test");
  EXPECT_EQ(signIn("203.0.113.6"), refsvc::SignInRefusal::kEmailThrottled);  // a stranger, the lock-out works
  EXPECT_EQ(signIn("203.0.113.5"), refsvc::SignInRefusal::kNone);            // the owner's client
  // Thirty days after its last sign-in the client is a stranger again.
  now += std::chrono::hours(24 * 31);
  LockOut(guard, "alice@example.test");
  EXPECT_EQ(signIn("203.0.113.5"), refsvc::SignInRefusal::kEmailThrottled);
}

TEST(SignInGuard, ACheckThatCouldNotRunCountsNothing) {
  refsvc::SignInLimits limits;
  limits.client.maxFailures = 2;
  limits.clientChecks.maxFailures = 2;
  refsvc::SignInGuard guard(limits, {});
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(guard.Attempt("192.0.2.7", "a@example.test", [] { return refsvc::IdCheck::kFailed; }),
              refsvc::SignInRefusal::kCheckFailed);
  }
  EXPECT_EQ(guard.Attempt("192.0.2.7", "a@example.test", [] { return refsvc::IdCheck::kMismatch; }),
            refsvc::SignInRefusal::kNone);
  EXPECT_EQ(guard.Attempt("192.0.2.7", "a@example.test", [] { return refsvc::IdCheck::kMismatch; }),
            refsvc::SignInRefusal::kNone);
  // Two real failures do count: the budget is spent.
  EXPECT_EQ(guard.Attempt("192.0.2.7", "a@example.test", [] { return refsvc::IdCheck::kMatch; }),
            refsvc::SignInRefusal::kClientThrottled);
}

}  // namespace
