#pragma once
// The life of the log file: rotation and header at start-up, footer at shutdown.
#include <string>

#include "core/log_stream.h"

// Keeps the four previous runs ("logSystem.001" newest to "logSystem.004" oldest),
// opens a fresh "logSystem.txt" in `dataFolder` and writes the five header lines.
// Every failing step is skipped; a log that cannot be opened stays closed.
void RotateAndOpenLog(LogStream& log, const std::string& dataFolder);

// Writes `closingText` as a time-stamped line, then the dash line, and closes the log,
// all in one step that no other thread's line can enter. Does nothing once the log is
// closed, so it is safe to run twice.
void CloseLog(LogStream& log, const char* closingText);
