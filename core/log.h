#pragma once
// WriteLog: the one writer of the local log, callable from any thread.
#include <ctime>

#include "core/log_format.h"
#include "core/log_stream.h"

#if defined(__MINGW32__)
#define QUILLORY_PRINTF_FORMAT(fmt, args) __attribute__((format(__MINGW_PRINTF_FORMAT, fmt, args)))
#else
#define QUILLORY_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

void WriteLog(LogStream* stream, int level, const char* format, ...) QUILLORY_PRINTF_FORMAT(3, 4);

// The whole line for the finished text `message` at `level`, stamp included, for
// callers that write it themselves; empty for a level that writes nothing.
std::string LogLine(int level, const std::string& message);

// The clock behind the time stamps; tests replace it. Null restores local time.
using LogClock = std::tm (*)();
void SetLogClock(LogClock clock);
