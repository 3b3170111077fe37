// The branches that depend on the Windows version. ctest runs this executable once per
// Wine prefix, each set to one version that the prefix names in "plugin-windows-version".
#include <gmock/gmock.h>

#include <cstdlib>

#include "report_server.h"
#include "plugin_fixture.h"
#include "product_folders.h"

namespace plugin_test {
namespace {

using ::testing::HasSubstr;

std::string PrefixVersion() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr) return "";
  std::string version = ReadBytes(L"Z:" + Wide(prefix) + L"/plugin-windows-version");
  while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
  return version;
}

class WindowsVersion : public PluginTest {
 protected:
  void SetUp() override {
    if (PrefixVersion().empty()) GTEST_SKIP() << "not run in a prefix of a set Windows version";
    PluginTest::SetUp();
  }
  bool VistaOr7() const { return PrefixVersion() == "vista" || PrefixVersion() == "win7"; }
};

TEST_P(WindowsVersion, ReportNamesTheVersion) {
  ReportServer server;
  dll_.Call("Upload_Info", {L"install", L"Quillory", L"1.21.0", scratch_});
  ASSERT_EQ(1u, server.Requests().size());
  const std::string request = server.Requests()[0];
  if (PrefixVersion() == "vista") {
    EXPECT_THAT(request, HasSubstr("&major=6&minor=0&os=Vista&"));
  } else if (PrefixVersion() == "win7") {
    EXPECT_THAT(request, HasSubstr("&major=6&minor=1&os=Windows_7&"));
  } else {
    // Later versions are not named; the numbers are the ones Windows reports.
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExA(&info);
    EXPECT_GE(info.dwMajorVersion * 10 + info.dwMinorVersion, 62u);
    EXPECT_THAT(request, HasSubstr("&major=" + std::to_string(info.dwMajorVersion) +
                                   "&minor=" + std::to_string(info.dwMinorVersion) + "&os=Unknown&"));
  }
}

TEST_P(WindowsVersion, EachExportRemovesExactlyItsOwnFolders) {
  for (const char* name : kCleanUpExports) ExpectRemovesExactlyItsFolders(dll_, name, VistaOr7());
}

TEST_P(WindowsVersion, ZephraneVirtualStoreAndCommonDataOnlyOnVistaAnd7) {
  const std::wstring virtualStore = Join(local_, L"VirtualStore\\Program Files\\Zephrane");
  const std::wstring commonData = Join(common_, L"Zephrane");
  const std::wstring roamingData = Join(roaming_, L"Zephrane");
  for (const std::wstring& base : {virtualStore, commonData, roamingData}) {
    for (const wchar_t* sub : {L"Data", L"IP Stats", L"Logs\\CSV", L"Logs", L""}) {
      WriteBytes(Join(base, std::wstring(sub) + L"\\file.dat"), "x");
    }
  }

  dll_.Call("Uninstall_Zephrane", {});

  EXPECT_FALSE(Exists(roamingData));
  EXPECT_EQ(!VistaOr7(), Exists(virtualStore));
  EXPECT_EQ(!VistaOr7(), Exists(commonData));
}

TEST_P(WindowsVersion, SiblingsVirtualStoreOnlyOnVistaAnd7) {
  const std::wstring store = Join(local_, L"VirtualStore\\Program Files");
  WriteBytes(Join(store, L"Lumivex\\Scores\\s.dat"), "x");
  WriteBytes(Join(store, L"Dravelle\\Images\\i.dat"), "x");
  WriteBytes(Join(store, L"Orbrath\\Data\\d.dat"), "x");

  for (const char* name : {"Uninstall_Lumivex", "Uninstall_Dravelle", "Uninstall_Orbrath"}) dll_.Call(name, {});

  for (const wchar_t* product : {L"Lumivex", L"Dravelle", L"Orbrath"}) {
    EXPECT_EQ(!VistaOr7(), Exists(Join(store, product))) << Utf8(product);
  }
}

TEST_P(WindowsVersion, RelocationVisitsTheVirtualStoreAndCommonDataOnlyOnVistaAnd7) {
  const std::wstring old = Join(scratch_, L"Zephrane");  // C:\corvanta plugin tests\Zephrane
  WriteBytes(Join(old, L"config.bin"), "from the old folder");
  WriteBytes(Join(local_, L"VirtualStore\\corvanta plugin tests\\Zephrane\\log.dat"), "from the virtual store");
  WriteBytes(Join(common_, L"Zephrane\\profile.dat"), "from common data");

  dll_.Call("Update_File_Locations_Zephrane", {old});

  const std::wstring n = Join(roaming_, L"Zephrane");
  EXPECT_EQ("from the old folder", ReadBytes(Join(n, L"config.bin")));
  EXPECT_EQ(VistaOr7(), Exists(Join(n, L"log.dat")));
  EXPECT_EQ(VistaOr7(), Exists(Join(n, L"profile.dat")));

  // One log: started once, then appended to by each further location.
  const std::string log = ReadBytes(Join(n, L"Data\\v2.65 update log.dat"));
  std::vector<std::string> sources;
  for (const std::string& m : LogMessages(log)) {
    if (m.rfind("... from [", 0) == 0) sources.push_back(m);
  }
  std::vector<std::string> expected = {"... from [" + AsLogged(old) + "]"};
  if (VistaOr7()) {
    expected.push_back("... from [" + AsLogged(Join(local_, L"VirtualStore\\corvanta plugin tests\\Zephrane")) + "]");
    expected.push_back("... from [" + AsLogged(Join(common_, L"Zephrane")) + "]");
  }
  EXPECT_EQ(expected, sources);
  size_t headers = 0;
  for (size_t at = 0; (at = log.find("Logging started: ", at)) != std::string::npos; ++at) ++headers;
  EXPECT_EQ(1u, headers);
}

PLUGIN_FLAVOURS(WindowsVersion);

}  // namespace
}  // namespace plugin_test
