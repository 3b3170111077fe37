#include "core/log_format.h"

#include <cstdio>
#include <vector>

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
  std::vector<char> buffer(kLogMessageLimit + 1, '\0');
  const int written = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  std::string message = written < 0 ? std::string() : std::string(buffer.data());
  // A cut may split a double-byte character; drop its orphaned lead byte.
  if (written > 0 && static_cast<std::size_t>(written) > kLogMessageLimit) {
    std::size_t last = 0;
    for (std::size_t pos = 0; pos < message.size(); pos += ansi::CharLength(message, pos)) {
      last = pos;
    }
    if (last + 1 == message.size() && ansi::IsLeadByte(static_cast<unsigned char>(message[last]))) {
      message.resize(last);
    }
  }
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
