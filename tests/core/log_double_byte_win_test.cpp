// The log under the system's own double-byte code page: the trail byte 0x5C of a
// character stays as it is, while real backslashes are written as slashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/log.h"
#include "tests/support/double_byte_code_page_win.h"

namespace {

TEST(LogDoubleByte, TrailBytesOfTheSystemCodePageAreNotBackslashes) {
  QUILLORY_REQUIRE_CODE_PAGE_932();
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("quillory_log_double_byte_" + std::to_string(GetCurrentProcessId()));
  {
    LogStream log;
    ASSERT_TRUE(log.Open(path.string()));
    const std::string folder = std::string("C:\\Users\\") + kShiftJisTable + kShiftJisSo + "\\" + kShiftJisAbility;
    WriteLog(&log, LOG_INFO, "Application Data [%s]", folder.c_str());
  }
  std::ifstream in(path, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  in.close();
  std::filesystem::remove(path);
  const std::string expected =
      std::string("Application Data [C:/Users/") + kShiftJisTable + kShiftJisSo + "/" + kShiftJisAbility + "]\r\n";
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
}

}  // namespace
