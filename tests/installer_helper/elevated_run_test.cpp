// What the elevated run passes on of this process's command line, and the word the
// installer reads afterwards.
#include "elevated_run.h"

#include <gtest/gtest.h>

namespace installer_helper {
namespace {

TEST(ArgumentsAfterProgramName, TheProgramNameEndsAtTheFirstBlankOutsideQuotes) {
  struct Case {
    const char* name;
    std::u16string commandLine, arguments;
  };
  const Case cases[] = {
      {"quoted path with blanks", u"\"C:\\Program Files\\Q\\setup.exe\" /ALLUSERS /S", u"/ALLUSERS /S"},
      {"unquoted path", u"C:\\Temp\\setup.exe /ALLUSERS", u"/ALLUSERS"},
      {"NSIS's _?= last, blanks and brackets kept as typed",
       u"\"C:\\Program Files (x86)\\Q\\Uninstall.exe\" /S /ALLUSERS _?=C:\\Program Files (x86)\\Q",
       u"/S /ALLUSERS _?=C:\\Program Files (x86)\\Q"},
      {"tabs end the name and go before the first argument", u"setup.exe\t \t/ALLUSERS\t/S", u"/ALLUSERS\t/S"},
      {"quotes in the middle of the name only group", u"C:\\\"Program Files\"\\setup.exe /D=C:\\Q", u"/D=C:\\Q"},
      {"a backslash before a quote escapes nothing in the name", u"\"C:\\Q\\\" /S", u"/S"},
      {"an argument's own quotes kept", u"setup.exe /D=\"C:\\A B\" x", u"/D=\"C:\\A B\" x"},
      {"no arguments", u"\"C:\\Q\\setup.exe\"", u""},
      {"blanks only after the name", u"setup.exe   ", u""},
      {"an unclosed quote takes the rest as the name", u"\"C:\\Q\\setup.exe /S", u""},
      {"empty", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.arguments, ArgumentsAfterProgramName(c.commandLine));
  }
}

TEST(ElevatedRunWord, ExitCodeCancelledOrError) {
  EXPECT_EQ("0", ElevatedRunWord({ElevatedRunKind::Exited, 0}));
  EXPECT_EQ("3010", ElevatedRunWord({ElevatedRunKind::Exited, 3010}));
  EXPECT_EQ("-1073741819", ElevatedRunWord({ElevatedRunKind::Exited, 0xC0000005ul})) << "signed, as ExecWait stores it";
  EXPECT_EQ("-1", ElevatedRunWord({ElevatedRunKind::Exited, 0xFFFFFFFFul}));
  EXPECT_EQ("2147483647", ElevatedRunWord({ElevatedRunKind::Exited, 0x7FFFFFFFul}));
  EXPECT_EQ("cancelled", ElevatedRunWord({ElevatedRunKind::Cancelled, 1223}));
  EXPECT_EQ("error 2", ElevatedRunWord({ElevatedRunKind::Failed, 2}));
}

}  // namespace
}  // namespace installer_helper
