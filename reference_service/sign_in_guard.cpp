#include "reference_service/sign_in_guard.h"

#include <algorithm>
#include <utility>

#include "reference_service/client_address.h"
#include "reference_service/storage.h"

namespace refsvc {
namespace {

// No e-mail address is longer; a longer text only makes the throttle's table bigger.
constexpr std::size_t kMaxEmailKey = 254;

}  // namespace

SignInGuard::SignInGuard(const SignInLimits& limits, std::function<Clock::time_point()> clock)
    : limits_(limits),
      clock_(std::move(clock)),
      clients_(limits.client),
      clientChecks_(limits.clientChecks),
      emails_(limits.email),
      gate_(limits.hashChecks, limits.hashWait) {}

SignInRefusal SignInGuard::Attempt(const std::string& clientAddress, const std::string& email,
                                   const std::function<bool()>& check) {
  const std::string clientKey = ThrottleKeyOf(clientAddress);
  const std::string emailKey = NormalizeEmail(email.substr(0, kMaxEmailKey));
  // Unknown e-mail addresses are counted like known ones: a refusal must not tell which
  // addresses have an account.
  if (!clients_.Allowed(clientKey, Now()) || !clientChecks_.Allowed(clientKey, Now())) {
    return SignInRefusal::kClientThrottled;
  }
  if (!emails_.Allowed(emailKey, Now())) return SignInRefusal::kEmailThrottled;
  HashCheckPlace place(gate_);
  if (!place.Entered()) return SignInRefusal::kBusy;
  const bool signedIn = check();
  clientChecks_.RecordFailure(clientKey, Now());
  if (!signedIn) {
    const auto now = Now();
    clients_.RecordFailure(clientKey, now);
    emails_.RecordFailure(emailKey, now);
  }
  return SignInRefusal::kNone;
}

int SignInGuard::WorkerThreads() const { return std::max(8, 2 * gate_.Places() + 4); }

int SignInGuard::RetryAfterSeconds(SignInRefusal refusal) const {
  switch (refusal) {
    case SignInRefusal::kClientThrottled:
      return static_cast<int>(limits_.client.block.count());
    case SignInRefusal::kEmailThrottled:
      return static_cast<int>(limits_.email.block.count());
    default:
      return 1;
  }
}

}  // namespace refsvc
