// The Uninstall_<product> exports on the prefix's own application-data folders.
#include <gmock/gmock.h>

#include "plugin_fixture.h"
#include "product_folders.h"

namespace plugin_test {
namespace {

class Uninstall : public PluginTest {};

// The prefix's own Windows version decides whether the Vista/7 lists are cleared;
// windows_version_test.cpp runs the same check in prefixes set to each version.
TEST_P(Uninstall, EachExportRemovesExactlyItsOwnFolders) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  const bool vistaOr7 = info.dwMajorVersion == 6 && info.dwMinorVersion <= 1;
  for (const char* name : kCleanUpExports) ExpectRemovesExactlyItsFolders(dll_, name, vistaOr7);
}

TEST_P(Uninstall, KeepsWhatItCannotOrMustNotDelete) {
  const std::wstring lumivex = Join(roaming_, L"Lumivex");
  WriteBytes(Join(lumivex, L"settings.dat"), "x");
  WriteBytes(Join(lumivex, L"Data\\a.dat"), "x");
  WriteBytes(Join(lumivex, L"Data\\Saved Games\\slot1.dat"), "not ours to enter");
  WriteBytes(Join(lumivex, L"Scores\\read-only.dat"), "x");
  WriteBytes(Join(lumivex, L"Scores\\b.dat"), "x");
  SetReadOnly(Join(lumivex, L"Scores\\read-only.dat"));

  dll_.Call("Uninstall_Lumivex", {});

  EXPECT_FALSE(Exists(Join(lumivex, L"settings.dat")));
  EXPECT_FALSE(Exists(Join(lumivex, L"Data\\a.dat")));
  EXPECT_FALSE(Exists(Join(lumivex, L"Scores\\b.dat")));
  EXPECT_TRUE(Exists(Join(lumivex, L"Data\\Saved Games\\slot1.dat")));
  EXPECT_TRUE(Exists(Join(lumivex, L"Scores\\read-only.dat")));
  EXPECT_TRUE(Exists(lumivex));
}

PLUGIN_FLAVOURS(Uninstall);

}  // namespace
}  // namespace plugin_test
