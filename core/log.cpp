#include "core/log.h"

#include <atomic>
#include <cstdarg>

#include "core/calendar_time.h"

namespace {
std::atomic<LogClock> g_clock{nullptr};

std::tm LocalNow() {
  std::tm local{};
  if (!LocalCalendarTime(UnixSecondsNow(), local)) local = std::tm{};
  return local;
}

std::string StampedLine(int level, const std::string& message) {
  std::string stamp;
  if (level != LOG_PLAIN) {
    const LogClock clock = g_clock.load();
    stamp = FormatLogTimeStamp(clock != nullptr ? clock() : LocalNow());
  }
  return FormatLogLine(level, stamp, message);
}

}  // namespace

void SetLogClock(LogClock clock) { g_clock = clock; }

std::string LogLine(int level, const std::string& message) {
  if (level == LOG_TRACE) return std::string();
  return StampedLine(level, message);
}

void WriteLog(LogStream* stream, int level, const char* format, ...) {
  if (level == LOG_TRACE) return;
  if (stream == nullptr || format == nullptr || !stream->IsOpen()) return;

  std::va_list args;
  va_start(args, format);
  const std::string message = FormatLogMessage(format, args);
  va_end(args);

  const std::string line = StampedLine(level, message);
  if (!line.empty()) stream->WriteLine(line);
}
