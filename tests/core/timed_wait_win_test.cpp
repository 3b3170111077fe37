// The standard library's timed waits hand the threads library a struct timespec built
// in our code's time_t width; the static libwinpthread reads it in the width it was
// built with. When the two differ (a define that widens time_t in the i686 build), a
// 300 ms sleep ends at once or a wait ends early, so each wait is timed here by the
// system's own clock.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

constexpr auto kWait = std::chrono::milliseconds(300);
// GetTickCount64 moves in steps of the system timer (10-16 ms).
constexpr ULONGLONG kAtLeastMs = 280;

template <typename Wait>
ULONGLONG ElapsedMs(Wait wait) {
  const ULONGLONG start = GetTickCount64();
  wait();
  return GetTickCount64() - start;
}

TEST(TimedWait, StandardWaitsLastAsLongAsAsked) {
  EXPECT_GE(ElapsedMs([] { std::this_thread::sleep_for(kWait); }), kAtLeastMs) << "sleep_for";

  std::mutex mutex;
  std::condition_variable never;
  EXPECT_GE(ElapsedMs([&] {
              std::unique_lock<std::mutex> lock(mutex);
              (void)never.wait_for(lock, kWait, [] { return false; });
            }),
            kAtLeastMs)
      << "condition_variable::wait_for";

  std::promise<void> unkept;
  std::future<void> pending = unkept.get_future();
  EXPECT_GE(ElapsedMs([&] { (void)pending.wait_for(kWait); }), kAtLeastMs) << "future::wait_for";
}

}  // namespace
