#pragma once
// Bounds how many slow ID checks run at once. Each check takes 12 MiB and a core for
// tens of milliseconds; a burst of sign-ins must not queue without limit behind them,
// so a caller that finds no free place within a short wait is turned away, and so is one
// that finds as many callers waiting as there are places: waiting callers hold the
// server's worker threads, which the other requests need.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace refsvc {

class HashCheckGate {
 public:
  // `places` below 1 counts as 1.
  HashCheckGate(int places, std::chrono::milliseconds wait);

  // Takes a place, waiting at most the gate's wait for one; false when none came free
  // or the queue was full.
  bool Enter();
  void Leave();
  int Places() const { return places_; }
  int Waiting();

 private:
  const int places_;
  const std::chrono::milliseconds wait_;
  std::mutex mutex_;
  std::condition_variable freed_;
  int taken_ = 0;
  int waiting_ = 0;
};

// Holds a place from a successful Enter() until it goes.
class HashCheckPlace {
 public:
  explicit HashCheckPlace(HashCheckGate& gate) : gate_(gate), entered_(gate.Enter()) {}
  ~HashCheckPlace() {
    if (entered_) gate_.Leave();
  }
  HashCheckPlace(const HashCheckPlace&) = delete;
  HashCheckPlace& operator=(const HashCheckPlace&) = delete;
  bool Entered() const { return entered_; }

 private:
  HashCheckGate& gate_;
  const bool entered_;
};

}  // namespace refsvc
