#include "core/log_file.h"

#include <cstdio>

#include "core/application_version.h"
#include "core/log.h"

namespace {

bool FileExists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// Windows' rename never replaces its target; POSIX's does, so ask first.
void RenameNoReplace(const std::string& from, const std::string& to) {
  if (FileExists(to)) return;
  std::rename(from.c_str(), to.c_str());
}

}  // namespace

void RotateAndOpenLog(LogStream& log, const std::string& dataFolder) {
  const std::string base = dataFolder + "\\logSystem.";
  std::remove((base + "004").c_str());
  RenameNoReplace(base + "003", base + "004");
  RenameNoReplace(base + "002", base + "003");
  RenameNoReplace(base + "001", base + "002");
  RenameNoReplace(base + "txt", base + "001");
  if (!log.Open(base + "txt")) return;

  WriteLog(&log, LOG_PLAIN, "%s", kLogDashLine);
  WriteLog(&log, LOG_PLAIN, "Quillory (version %s)", ApplicationVersion);
  WriteLog(&log, LOG_PLAIN, "%s", kLogDashLine);
  WriteLog(&log, LOG_PLAIN, "Application Data [%s]", dataFolder.c_str());
  WriteLog(&log, LOG_PLAIN, "%s", kLogDashLine);
}

void CloseLog(LogStream& log, const char* closingText) {
  log.WriteLastLinesAndClose(LogLine(LOG_INFO, closingText) + LogLine(LOG_PLAIN, kLogDashLine));
}
