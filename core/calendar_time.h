#pragma once
// Seconds since 1970-01-01 UTC and their calendar fields, in 64 bits on every build:
// the i686 MinGW runtime's time_t is 32 bits by default and runs out on 2038-01-19.
// The program's dates and the log's time stamps come from here; nothing else in the
// program calls the C library's time_t functions (scripts/check_layers.py checks).
// Callable from any thread.
#include <cstdint>
#include <ctime>

// Now, by the computer's clock.
std::int64_t UnixSecondsNow();

// t in the computer's time zone with its daylight-saving rules, or in UTC. False for a
// negative t (the Windows runtime converts none) or one past the runtime's range.
[[nodiscard]] bool LocalCalendarTime(std::int64_t t, std::tm& local);
[[nodiscard]] bool UtcCalendarTime(std::int64_t t, std::tm& utc);
