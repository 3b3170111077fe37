#include "reference_service/sign_in_guard.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "reference_service/client_address.h"
#include "reference_service/storage.h"

namespace refsvc {
namespace {

// No e-mail address is longer; a longer text only makes the throttle's table bigger.
constexpr std::size_t kMaxEmailKey = 254;

// One attempt counted against one budget; taken back unless it ends as a failure.
class Counted {
 public:
  Counted(SignInThrottle& throttle, std::string key, std::uint64_t source, SignInThrottle::Clock::time_point now)
      : throttle_(throttle), key_(std::move(key)), source_(source), active_(throttle.Begin(key_, source_, now)) {}
  ~Counted() {
    if (active_) throttle_.Finish(key_, source_, false, SignInThrottle::Clock::time_point());
  }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

  bool Allowed() const { return active_; }
  void Failed(SignInThrottle::Clock::time_point now) {
    if (active_) throttle_.Finish(key_, source_, true, now);
    active_ = false;
  }

 private:
  SignInThrottle& throttle_;
  const std::string key_;
  const std::uint64_t source_;
  bool active_;
};

}  // namespace

SignInGuard::SignInGuard(const SignInLimits& limits, std::function<Clock::time_point()> clock)
    : limits_(limits),
      clock_(std::move(clock)),
      clients_(limits.client),
      networks_(limits.network),
      clientChecks_(limits.clientChecks),
      networkChecks_(limits.networkChecks),
      emails_(limits.email),
      known_(limits.knownClient, limits.knownClientEntries),
      gate_(limits.hashChecks, limits.hashWait) {}

SignInRefusal SignInGuard::Attempt(const std::string& clientAddress, const std::string& email,
                                   const std::function<IdCheck()>& check) {
  const std::string clientKey = ThrottleKeyOf(clientAddress);
  const std::string networkKey = NetworkKeyOf(clientAddress);
  const std::string emailKey = NormalizeEmail(email.substr(0, kMaxEmailKey));
  // Who counts as one guesser against an e-mail address's budget: one network (an IPv4
  // /24, an IPv6 /48), so that neighbouring addresses of one holder are one guesser.
  const std::uint64_t source = std::hash<std::string>()(GuesserKeyOf(clientAddress));
  // Unknown e-mail addresses are counted like known ones: a refusal must not tell which
  // addresses have an account.
  const auto now = Now();
  Counted client(clients_, clientKey, source, now);
  if (!client.Allowed()) return SignInRefusal::kClientThrottled;
  std::unique_ptr<Counted> network;
  if (!networkKey.empty()) {
    network = std::make_unique<Counted>(networks_, networkKey, source, now);
    if (!network->Allowed()) return SignInRefusal::kNetworkThrottled;
  }
  Counted checks(clientChecks_, clientKey, source, now);
  if (!checks.Allowed()) return SignInRefusal::kClientChecksThrottled;
  std::unique_ptr<Counted> networkChecks;
  if (!networkKey.empty()) {
    networkChecks = std::make_unique<Counted>(networkChecks_, networkKey, source, now);
    if (!networkChecks->Allowed()) return SignInRefusal::kNetworkChecksThrottled;
  }
  // The account's own recent client is neither counted against nor held back by the
  // e-mail budget: others' guessing cannot lock it out.
  std::unique_ptr<Counted> emailAttempt;
  if (!known_.Knows(emailKey, clientKey, now)) {
    emailAttempt = std::make_unique<Counted>(emails_, emailKey, source, now);
    if (!emailAttempt->Allowed()) return SignInRefusal::kEmailThrottled;
  }
  HashCheckPlace place(gate_);
  if (!place.Entered()) return SignInRefusal::kBusy;
  const IdCheck outcome = check();
  if (outcome == IdCheck::kFailed) return SignInRefusal::kCheckFailed;  // every count is taken back
  const auto done = Now();
  checks.Failed(done);  // every check counts here, right or wrong
  if (networkChecks) networkChecks->Failed(done);
  if (outcome == IdCheck::kMismatch) {
    client.Failed(done);
    if (network) network->Failed(done);
    if (emailAttempt) emailAttempt->Failed(done);
  } else {
    known_.Remember(emailKey, clientKey, done);
  }
  return SignInRefusal::kNone;
}

// Handlers run on the HTTP layer's worker pool; sign-ins waiting for a check place hold
// a worker each, so the pool has room for those and for everything else.
int SignInGuard::WorkerThreads() const { return std::max(64, 2 * gate_.Places() + 4); }

int SignInGuard::RetryAfterSeconds(SignInRefusal refusal) const {
  switch (refusal) {
    case SignInRefusal::kClientThrottled:
      return static_cast<int>(limits_.client.block.count());
    case SignInRefusal::kNetworkThrottled:
      return static_cast<int>(limits_.network.block.count());
    case SignInRefusal::kEmailThrottled:
      return static_cast<int>(limits_.email.block.count());
    case SignInRefusal::kClientChecksThrottled:
      return static_cast<int>(limits_.clientChecks.block.count());
    case SignInRefusal::kNetworkChecksThrottled:
      return static_cast<int>(limits_.networkChecks.block.count());
    default:
      return 1;
  }
}

}  // namespace refsvc
