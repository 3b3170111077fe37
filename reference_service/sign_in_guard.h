#pragma once
// Everything that stands before an ID check: failed sign-ins counted per client and per
// e-mail address, and a bound on the slow checks running at once. Shared by all of the
// server's worker threads.
#include <chrono>
#include <functional>
#include <string>

#include "reference_service/hash_check_gate.h"
#include "reference_service/known_sign_ins.h"
#include "reference_service/sign_in_throttle.h"
#include "reference_service/token_seal.h"

namespace refsvc {

struct SignInLimits {
  // One client guessing: ten failures a minute, then a minute's pause.
  ThrottleLimits client{10, std::chrono::seconds(60), std::chrono::seconds(60), 10000};
  // One IPv6 site moving between its /64 networks: a few clients' worth, then a longer
  // pause.
  ThrottleLimits network{40, std::chrono::seconds(60), std::chrono::seconds(300), 10000};
  // Many clients guessing one account's ID. Each client (an IPv4 /24, an IPv6 /48)
  // counts for at most a third of the budget, so no single one, however long it keeps
  // guessing, can shut the account's owner out.
  ThrottleLimits email{30, std::chrono::seconds(900), std::chrono::seconds(900), 10000, 3};
  // Every check, right or wrong, by one client: an account's own ID must not serve to
  // keep the processor busy with checks. The program signs in once per session.
  ThrottleLimits clientChecks{60, std::chrono::seconds(60), std::chrono::seconds(60), 10000};
  // Every check, right or wrong, by one IPv6 site: moving between its /64 networks, one
  // account would otherwise take every check place. A few clients' worth again.
  ThrottleLimits networkChecks{240, std::chrono::seconds(60), std::chrono::seconds(60), 10000};
  // A client that signed in to an account within this time is not held back by the
  // account's e-mail budget.
  std::chrono::hours knownClient{30 * 24};
  std::size_t knownClientEntries = 10000;
  int hashChecks = 1;
  std::chrono::milliseconds hashWait{1000};
};

// Which budget refused: each has its own pause, which Retry-After tells.
enum class SignInRefusal {
  kNone,
  kClientThrottled,
  kNetworkThrottled,
  kEmailThrottled,
  kClientChecksThrottled,
  kNetworkChecksThrottled,
  kBusy,
  kCheckFailed  // the check itself could not run: nothing was counted
};

class SignInGuard {
 public:
  using Clock = SignInThrottle::Clock;

  // `clock` empty: the steady clock.
  SignInGuard(const SignInLimits& limits, std::function<Clock::time_point()> clock);

  // Runs `check` unless the client or the e-mail is over its budget or no check place
  // comes free in time. The attempt is counted before the check, so that parallel ones
  // cannot overshoot a budget, and taken back when the ID was right or the check could
  // not run (kCheckFailed). `clientAddress` is the address the request came from.
  SignInRefusal Attempt(const std::string& clientAddress, const std::string& email,
                        const std::function<IdCheck()>& check);

  // Seconds after which trying again may succeed.
  int RetryAfterSeconds(SignInRefusal refusal) const;
  // Worker threads the server needs so that, with every check place taken and as many
  // sign-ins waiting, other requests are still served.
  int WorkerThreads() const;

 private:
  Clock::time_point Now() const { return clock_ ? clock_() : Clock::now(); }

  const SignInLimits limits_;
  const std::function<Clock::time_point()> clock_;
  SignInThrottle clients_;
  SignInThrottle networks_;
  SignInThrottle clientChecks_;
  SignInThrottle networkChecks_;
  SignInThrottle emails_;
  KnownSignIns known_;
  HashCheckGate gate_;
};

}  // namespace refsvc
