// The installer ends a running program by posting the tray menu's "Exit" command: its
// script must name the number the program's resources give that command.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "resources/resource.h"
#include "tests/support/read_text_file.h"

namespace {

TEST(ExitCommand, TheInstallerPostsTheCommandOfTheMenusExit) {
  const std::string script = ReadBinaryFile(QUILLORY_SOURCE_DIR "/installer/quillory.nsi");
  ASSERT_FALSE(script.empty());
  std::smatch defined;
  ASSERT_TRUE(std::regex_search(script, defined, std::regex(R"(!define\s+EXIT_COMMAND\s+(\d+))")));
  EXPECT_EQ(std::stoul(defined[1].str()), static_cast<unsigned long>(ID_TRAY_EXIT));
  EXPECT_TRUE(std::regex_search(script, std::regex(R"(PostMessage\([^)]*\$\{WM_COMMAND\},\s*p\s+\$\{EXIT_COMMAND\})")));
}

}  // namespace
