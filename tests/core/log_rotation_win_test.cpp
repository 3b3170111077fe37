#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/application_version.h"
#include "core/log.h"
#include "core/log_file.h"
#include "tests/support/read_text_file.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kDash = kLogDashLine;

std::string Header(const std::string& folder) {
  std::string shown = folder;
  for (char& c : shown) {
    if (c == '\\') c = '/';
  }
  return kDash + "\r\nQuillory (version " + ApplicationVersion + ")\r\n" + kDash + "\r\nApplication Data [" + shown + "]\r\n" + kDash +
         "\r\n";
}

void RunProgramOnce(const std::string& folder, const char* marker) {
  LogStream log;
  RotateAndOpenLog(log, folder);
  WriteLog(&log, LOG_PLAIN, "%s", marker);
  CloseLog(log, "Closed down by user.");
}

TEST(LogRotation, FirstRunWritesTheHeaderInCrLfLines) {
  TempFolder folder;
  LogStream log;
  RotateAndOpenLog(log, folder.Native());
  ASSERT_TRUE(log.IsOpen());
  EXPECT_EQ(ReadBinaryFile(folder.Path() / "logSystem.txt"), Header(folder.Native()));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "logSystem.001"));
}

TEST(LogRotation, SixRunsKeepFiveLogsNewestFirst) {
  TempFolder folder;
  const char* markers[] = {"run1", "run2", "run3", "run4", "run5", "run6"};
  for (const char* marker : markers) RunProgramOnce(folder.Native(), marker);

  const char* names[] = {"logSystem.txt", "logSystem.001", "logSystem.002", "logSystem.003", "logSystem.004"};
  for (int i = 0; i < 5; ++i) {
    const std::string text = ReadBinaryFile(folder.Path() / names[i]);
    EXPECT_NE(text.find(std::string(markers[5 - i]) + "\r\n"), std::string::npos) << names[i];
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 5);

  // The previous run ended normally: closing line, then the dash line.
  const std::string previous = ReadBinaryFile(folder.Path() / "logSystem.001");
  const std::string ending = " Closed down by user.\r\n" + kDash + "\r\n";
  ASSERT_GE(previous.size(), ending.size());
  EXPECT_EQ(previous.substr(previous.size() - ending.size()), ending);
}

TEST(LogRotation, MissingFolderLeavesTheLogClosed) {
  TempFolder folder;
  LogStream log;
  RotateAndOpenLog(log, (folder.Path() / "missing").string());
  EXPECT_FALSE(log.IsOpen());
  WriteLog(&log, LOG_ERROR, "ignored");
  CloseLog(log, "Closed down by user.");
}

}  // namespace
