// The installer ends a running program by posting the tray menu's "Exit" command: its
// helper plug-in must post the command id of the program's resources, to the main dialog
// it tells by the status line's id.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/read_text_file.h"

namespace {

TEST(ExitCommand, TheInstallerPostsTheCommandOfTheMenusExit) {
  const std::string helper = ReadBinaryFile(QUILLORY_SOURCE_DIR "/installer/helper/running_programs_win.cpp");
  ASSERT_FALSE(helper.empty());
  EXPECT_NE(helper.find("#include \"resources/resource.h\""), std::string::npos);
  EXPECT_TRUE(std::regex_search(helper, std::regex(R"(PostMessageW\(dialog,\s*WM_COMMAND,\s*MAKEWPARAM\(ID_TRAY_EXIT,)")));
  EXPECT_TRUE(std::regex_search(helper, std::regex(R"(GetDlgItem\(dialog,\s*IDC_STATUS\))")));
  const std::string script = ReadBinaryFile(QUILLORY_SOURCE_DIR "/installer/quillory.nsi");
  EXPECT_NE(script.find("QuilloryInstallerHelper::EndQuillory"), std::string::npos);
}

}  // namespace
