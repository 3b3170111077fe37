#pragma once
// A value shared by the main and worker threads: readers always get a whole copy, never
// one that is half replaced.
#include <mutex>
#include <utility>

template <typename T>
class SharedValue {
 public:
  SharedValue() = default;
  explicit SharedValue(T value) : value_(std::move(value)) {}
  SharedValue(const SharedValue&) = delete;
  SharedValue& operator=(const SharedValue&) = delete;

  T Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }
  void Set(T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    value_ = std::move(value);
  }
  // Replaces the value only when it still equals `expected`; true when replaced.
  bool CompareAndSet(const T& expected, T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!(value_ == expected)) return false;
    value_ = std::move(value);
    return true;
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};
