#pragma once
// Pure formatting rules of the local log: time stamp, line layout per level, message text.
#include <cstdarg>
#include <ctime>
#include <string>

enum LogLevel { LOG_PLAIN = 0, LOG_INFO = 1, LOG_TRACE = 2, LOG_WARN = 3, LOG_ERROR = 4 };

// 70 hyphens: header, footer.
inline constexpr char kLogDashLine[] =
    "----------------------------------------------------------------------";

// A formatted message never exceeds this many bytes; longer ones are cut.
inline constexpr std::size_t kLogMessageLimit = 2047;

// "[%b-%d][%H:%M:%S]" with English month names whatever the C locale.
std::string FormatLogTimeStamp(const std::tm& localTime);

// printf-style formatting, cut at kLogMessageLimit bytes, backslashes written as slashes
// (walking the ANSI code page).
std::string FormatLogMessage(const char* format, std::va_list args);

// The whole line for a level, ending in "\n"; empty for levels that write nothing.
std::string FormatLogLine(int level, const std::string& stamp, const std::string& message);
