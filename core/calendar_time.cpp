#include "core/calendar_time.h"

#if defined(_WIN32)

// time_t is 32 bits in the i686 build (MinGW's default, which its threads library is
// built with), so nothing here goes through it: the 64-bit types and functions only.
static_assert(sizeof(__time64_t) == 8, "__time64_t must be 64 bits wide");
// The runtime's own width is the pointer's (MinGW: 32 bits in i686, 64 in x64). A define
// that widens time_t (__MINGW_USE_VC2005_COMPAT) fails here, on machines that cannot run
// the i686 tests too; tests/core/timed_wait_win_test.cpp shows what it breaks.
static_assert(sizeof(std::time_t) == sizeof(void*), "time_t must keep the threads library's width");

// _time64, _localtime64_s, _gmtime64_s: msvcrt's 64-bit forms (documented range
// 1970-01-01 to 3000-12-31 UTC; "localtime_s, _localtime32_s, _localtime64_s").
std::int64_t UnixSecondsNow() { return static_cast<std::int64_t>(_time64(nullptr)); }

bool LocalCalendarTime(std::int64_t t, std::tm& local) {
  if (t < 0) return false;
  const __time64_t value = t;
  return _localtime64_s(&local, &value) == 0;
}

bool UtcCalendarTime(std::int64_t t, std::tm& utc) {
  if (t < 0) return false;
  const __time64_t value = t;
  return _gmtime64_s(&utc, &value) == 0;
}

#else

static_assert(sizeof(std::time_t) == 8, "time_t must be 64 bits wide");

std::int64_t UnixSecondsNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

bool LocalCalendarTime(std::int64_t t, std::tm& local) {
  if (t < 0) return false;
  const std::time_t value = static_cast<std::time_t>(t);
  return localtime_r(&value, &local) != nullptr;
}

bool UtcCalendarTime(std::int64_t t, std::tm& utc) {
  if (t < 0) return false;
  const std::time_t value = static_cast<std::time_t>(t);
  return gmtime_r(&value, &utc) != nullptr;
}

#endif
