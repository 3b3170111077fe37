#pragma once
// COM for the calling thread, for as long as the object lives.
#include <objbase.h>

class ComInitialization {
 public:
  // `model`: COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED, with any further flags.
  explicit ComInitialization(DWORD model) noexcept : result_(CoInitializeEx(nullptr, model)) {}
  ComInitialization(const ComInitialization&) = delete;
  ComInitialization& operator=(const ComInitialization&) = delete;
  ~ComInitialization() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  // False when the thread was already in another apartment; COM is then unusable here.
  bool Succeeded() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};
