#include "core/log_format.h"

#include <cstdio>

#include "core/ansi_text.h"

std::string FormatLogTimeStamp(const std::tm& t) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* month = (t.tm_mon >= 0 && t.tm_mon < 12) ? kMonths[t.tm_mon] : "???";
  char stamp[32] = {};
  std::snprintf(stamp, sizeof stamp, "[%s-%02d][%02d:%02d:%02d]", month, t.tm_mday % 100,
                t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
  return stamp;
}

std::string FormatLogMessage(const char* format, std::va_list args) {
  // Formatted into the limit and four bytes more, then cut on a character boundary: a
  // character that starts before the limit ends within four bytes of it, while a buffer
  // cut by vsnprintf alone may end inside one.
  char buffer[kLogMessageLimit + 4 + 1] = {};
  if (std::vsnprintf(buffer, sizeof buffer, format, args) <= 0) return std::string();
  std::string message(buffer);
  message.resize(ansi::FitBytes(message, kLogMessageLimit));
  ansi::ReplaceChar(message, '\\', '/');
  return message;
}

std::string FormatLogLine(int level, const std::string& stamp, const std::string& message) {
  switch (level) {
    case LOG_PLAIN: return message + "\n";
    case LOG_INFO: return stamp + " " + message + "\n";
    case LOG_WARN: return stamp + "[WARN] " + message + "\n";
    case LOG_ERROR: return stamp + "[ERROR] " + message + "\n";
    default: return std::string();
  }
}
