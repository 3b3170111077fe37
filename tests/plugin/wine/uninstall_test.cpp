// The Uninstall_<product> exports on the prefix's own application-data folders.
#include <gmock/gmock.h>

#include "plugin_fixture.h"

namespace plugin_test {
namespace {

class Uninstall : public PluginTest {};

TEST_P(Uninstall, RemovesEachProductsFoldersWithTheirFiles) {
  struct Case {
    const char* exportName;
    std::wstring base;
    std::vector<std::wstring> folders;  // parents last
  };
  const Case cases[] = {
      {"Uninstall_Zephrane", roaming_,
       {L"Zephrane\\Data", L"Zephrane\\IP Stats", L"Zephrane\\Logs\\CSV", L"Zephrane\\Logs", L"Zephrane"}},
      {"Uninstall_Lumivex", roaming_, {L"Lumivex\\Data", L"Lumivex\\Scores", L"Lumivex"}},
      {"Uninstall_Dravelle", roaming_, {L"Dravelle\\Data", L"Dravelle\\Images", L"Dravelle"}},
      {"Uninstall_Orbrath", roaming_, {L"Orbrath\\Data", L"Orbrath"}},
      // The program's own data folder with its rotated logs.
      {"Uninstall_Quillory", local_, {L"Quillory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exportName);
    for (const std::wstring& folder : c.folders) {
      WriteBytes(Join(c.base, folder + L"\\logSystem.txt"), "log");
      WriteBytes(Join(c.base, folder + L"\\logSystem.001"), "older log");
    }
    dll_.Call(c.exportName, {});
    for (const std::wstring& folder : c.folders) EXPECT_FALSE(Exists(Join(c.base, folder))) << Utf8(folder);
  }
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
