// Upload_Info against a loopback server, and how every export treats the NSIS stack.
#include <gmock/gmock.h>

#include "report_server.h"
#include "os_name.h"
#include "plugin_fixture.h"
#include "tests/support/url_cache_win.h"

namespace plugin_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the plug-in should report for this prefix's Windows version.
std::string VersionPart() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  return "&major=" + std::to_string(info.dwMajorVersion) + "&minor=" + std::to_string(info.dwMinorVersion) +
         "&os=" + corvanta::OsNameFor(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

std::int32_t Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<std::int32_t>(ticks / 10000000ULL - 11644473600ULL);
}

std::int32_t CreationTime(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  FILETIME created{};
  GetFileTime(h, &created, nullptr, nullptr);
  CloseHandle(h);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return static_cast<std::int32_t>(ticks / 10000000ULL - 11644473600ULL);
}

// The os_timestamp of a request, and the request without it.
std::pair<std::string, std::int32_t> SplitTimestamp(const std::string& request) {
  const size_t at = request.rfind("&os_timestamp=");
  if (at == std::string::npos) return {request, 0};
  return {request.substr(0, at), std::stoi(request.substr(at + 14))};
}

class UploadInfo : public PluginTest {};

TEST_P(UploadInfo, SendsTheEncodedTextsAndAFoldersCreationTime) {
  ReportServer server;
  const std::wstring folder = Join(scratch_, L"reference folder");
  MakeDirs(folder);

  dll_.Call("Upload_Info", {L"install", L"Quillory Beta", L"1.21.0 (x&y=z)", folder});

  EXPECT_THAT(server.Requests(),
              ElementsAre("/accessInfo.php?access=app_info&action=install&program=Quillory%20Beta"
                          "&version=1.21.0%20%28x%26y%3Dz%29" +
                          VersionPart() + "&os_timestamp=" + std::to_string(CreationTime(folder))));
  // The report carries the machine's details: it is not kept in the user's WinINet cache.
  EXPECT_THAT(CachedUrlsContaining("127.0.0.1:" + std::to_string(server.Server().Port())), IsEmpty());
}

TEST_P(UploadInfo, MissingPathOrMissingTextsSendTheCurrentTime) {
  struct Case {
    const char* name;
    std::vector<std::wstring> texts;
    std::string query;
  };
  const Case cases[] = {
      {"path does not exist", {L"install", L"Quillory", L"1.21.0", L"C:\\no such folder\\x"},
       "action=install&program=Quillory&version=1.21.0"},
      {"only one text on the stack", {L"uninstall"}, "action=uninstall&program=&version="},
      {"empty stack", {}, "action=&program=&version="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportServer server;
    const std::int32_t before = Now();
    dll_.Call("Upload_Info", c.texts);
    const std::int32_t after = Now();
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(1u, requests.size());
    const auto [rest, timestamp] = SplitTimestamp(requests[0]);
    EXPECT_EQ("/accessInfo.php?access=app_info&" + c.query + VersionPart(), rest);
    EXPECT_GE(timestamp, before);
    EXPECT_LE(timestamp, after);
  }
}

TEST_P(UploadInfo, TextsOutsideAsciiArePercentEncodedBytes) {
  // A name the ANSI code page can hold: the ANSI flavour sends its code page bytes (for
  // 932 a trail byte 0x5C, which must not be taken for a backslash), the Unicode
  // flavours UTF-8.
  struct Case {
    unsigned codePage;
    std::wstring program;
    std::string ansi, utf8;
  };
  const Case cases[] = {
      {1252, L"Caf\u00e9", "Caf%E9", "Caf%C3%A9"},
      {932, L"\u8868\u793a\\x", "%95%5C%8E%A6%5Cx", "%E8%A1%A8%E7%A4%BA%5Cx"},
  };
  const Case* c = nullptr;
  for (const Case& candidate : cases) {
    if (candidate.codePage == GetACP()) c = &candidate;
  }
  if (c == nullptr) GTEST_SKIP() << "no case for ANSI code page " << GetACP();
  ReportServer server;
  dll_.Call("Upload_Info", {L"install", c->program, L"1", scratch_});
  ASSERT_EQ(1u, server.Requests().size());
  EXPECT_EQ("/accessInfo.php?access=app_info&action=install&program=" + (IsUnicode() ? c->utf8 : c->ansi) +
                "&version=1" + VersionPart(),
            SplitTimestamp(server.Requests()[0]).first);
}

PLUGIN_FLAVOURS(UploadInfo);

class NsisStack : public PluginTest {};

TEST_P(NsisStack, ExportsAreFoundByTheirUndecoratedNames) {
  for (const char* name : {"Uninstall_Zephrane", "Uninstall_Lumivex", "Uninstall_Quillory", "Uninstall_Dravelle",
                           "Uninstall_Orbrath", "Update_File_Locations_Zephrane", "Upload_Info"}) {
    EXPECT_NE(nullptr, dll_.Export(name)) << name;
  }
}

TEST_P(NsisStack, EachExportTakesOnlyItsOwnTexts) {
  ReportServer server;
  const std::vector<std::wstring> below = {L"below 1", L"below 2"};
  auto with = [&below](std::vector<std::wstring> own) {
    own.insert(own.end(), below.begin(), below.end());
    return own;
  };
  EXPECT_EQ(below, dll_.Call("Upload_Info", with({L"a", L"b", L"c", L"d"})));
  EXPECT_EQ(below, dll_.Call("Update_File_Locations_Zephrane", with({Join(scratch_, L"old")})));
  for (const char* name :
       {"Uninstall_Zephrane", "Uninstall_Lumivex", "Uninstall_Quillory", "Uninstall_Dravelle", "Uninstall_Orbrath"}) {
    EXPECT_EQ(below, dll_.Call(name, below)) << name;
  }
}

TEST_P(NsisStack, LongTextsAreCutToTheExportsBuffers) {
  ReportServer server;
  dll_.Call("Upload_Info", {std::wstring(10000, L'a'), std::wstring(10000, L'b'), std::wstring(10000, L'c'),
                            std::wstring(10000, L'd')});
  ASSERT_EQ(1u, server.Requests().size());
  EXPECT_EQ("/accessInfo.php?access=app_info&action=" + std::string(251, 'a') + "&program=" + std::string(251, 'b') +
                "&version=" + std::string(251, 'c') + VersionPart(),
            SplitTimestamp(server.Requests()[0]).first);

  // The relocation shows the folder it was given in its log.
  const std::wstring longFolder = scratch_ + L"\\" + std::wstring(10000, L'f');
  dll_.Call("Update_File_Locations_Zephrane", {longFolder});
  const auto messages = LogMessages(ReadBytes(Join(zephrane_, L"Data\\v2.65 update log.dat")));
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ("... from [" + AsLogged(longFolder.substr(0, 249)) + "]", messages[1]);
}

TEST_P(NsisStack, RelocationWithoutAFolderDoesNothing) {
  dll_.Call("Update_File_Locations_Zephrane", {});
  dll_.Call("Update_File_Locations_Zephrane", {L""});
  EXPECT_FALSE(Exists(zephrane_));
}

PLUGIN_FLAVOURS(NsisStack);

}  // namespace
}  // namespace plugin_test
