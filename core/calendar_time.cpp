#include "core/calendar_time.h"

// A build that hands the program a 32-bit time_t would wrap every date from 2038 on.
// MinGW's i686 headers give one unless __MINGW_USE_VC2005_COMPAT is defined
// (cmake/QuilloryTargets.cmake); the conversions below use the 64-bit functions either way.
static_assert(sizeof(std::time_t) == 8, "time_t must be 64 bits wide");

#if defined(_WIN32)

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
