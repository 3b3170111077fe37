#include "reference_service/write_budget.h"

#include <utility>

#include "reference_service/client_address.h"

namespace refsvc {

WriteBudget::WriteBudget(const ThrottleLimits& limits, std::function<Clock::time_point()> clock)
    : limits_(limits), clock_(std::move(clock)), writes_(limits) {}

bool WriteBudget::Take(const std::string& clientAddress) { return TakeKey(ThrottleKeyOf(clientAddress)); }

bool WriteBudget::TakeKey(const std::string& key) {
  const auto now = clock_ ? clock_() : Clock::now();
  if (!writes_.Begin(key, 0, now)) return false;
  // Every write counts as the throttle counts a failure.
  writes_.Finish(key, 0, true, now);
  return true;
}

}  // namespace refsvc
