// QuilloryInstallerHelper's exports called as NSIS calls them, in both character sets,
// against the Windows they run on: the restart's pending list in this prefix's registry,
// stand-ins for a running Quillory, paths spelled several ways.
#include <gmock/gmock.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/unique_resource_win.h"
#include "plugin_harness.h"

namespace {

using plugin_test::Flavour;
using plugin_test::PluginDll;

constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPending[] = L"PendingFileRenameOperations";

std::wstring Scratch() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"installer helper tests";
}

class HelperExports : public ::testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dll_.Loaded()) << "no QuilloryInstallerHelper.dll of flavour " << plugin_test::FlavourName(GetParam());
    CreateDirectoryW(scratch_.c_str(), nullptr);
  }
  // The one text an export leaves on the stack.
  std::wstring Call(const char* name, const std::vector<std::wstring>& arguments) {
    const std::vector<std::wstring> left = dll_.Call(name, arguments);
    EXPECT_EQ(1u, left.size()) << name;
    return left.empty() ? L"" : left.front();
  }

  PluginDll dll_{GetParam(), "QuilloryInstallerHelper.dll"};
  std::wstring scratch_ = Scratch();
};

TEST_P(HelperExports, NormalisePathSpellsAFolderOneWay) {
  struct Case {
    std::wstring path, expected;
  };
  const Case cases[] = {
      {L"C:\\Apps\\Quillory\\", L"C:\\Apps\\Quillory"},
      {L"C:/Apps/Other/../Quillory", L"C:\\Apps\\Quillory"},
      {L"C:\\Apps\\.\\Quillory\\\\", L"C:\\Apps\\Quillory"},
      {L"C:\\", L"C:\\"},
      {L"c:\\apps\\QUILLORY", L"c:\\apps\\QUILLORY"},  // case is kept; comparisons ignore it
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Call("NormalisePath", {c.path})) << c.path;
}

// Where the shell puts per-user programs: by default %LOCALAPPDATA%\Programs. Wine 8 does
// not know FOLDERID_UserProgramFiles (E_INVALIDARG with and without KF_FLAG_DONT_VERIFY),
// so this reaches only the fallback; the shell's own answer is taken in
// known_folder_win_test.cpp, through a stand-in.
TEST_P(HelperExports, UserProgramFilesIsTheUsersProgramsFolder) {
  wchar_t local[MAX_PATH] = {};
  ASSERT_NE(0u, GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH));
  EXPECT_EQ(std::wstring(local) + L"\\Programs", Call("UserProgramFiles", {}));
}

// A double-byte code page (run under LANG=ja_JP.UTF-8): U+8868 is 0x95 0x5C in it, so a
// byte-wise trim would take its trail byte for a backslash.
TEST_P(HelperExports, NormalisePathKeepsADoubleByteCharacterWhole) {
  if (GetACP() != 932) GTEST_SKIP() << "needs ANSI code page 932 (LANG=ja_JP.UTF-8)";
  EXPECT_EQ(L"C:\\\u8868", Call("NormalisePath", {L"C:\\\u8868\\"}));
}

// Sets PendingFileRenameOperations for one test and puts back what was there.
class PendingValue {
 public:
  PendingValue() {
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                    key_.Receive(), nullptr);
    DWORD size = 0;
    had_ = RegQueryValueExW(key_.Get(), kPending, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS;
    if (had_) {
      saved_.resize(size);
      RegQueryValueExW(key_.Get(), kPending, nullptr, &type_, saved_.data(), &size);
    }
  }
  ~PendingValue() {
    if (had_) {
      RegSetValueExW(key_.Get(), kPending, 0, type_, saved_.data(), static_cast<DWORD>(saved_.size()));
    } else {
      RegDeleteValueW(key_.Get(), kPending);
    }
  }
  PendingValue(const PendingValue&) = delete;
  PendingValue& operator=(const PendingValue&) = delete;

  // The strings as MoveFileEx writes them: each ended by a zero, then one more.
  void SetPairs(const std::vector<std::wstring>& strings) {
    std::wstring data;
    for (const std::wstring& s : strings) data += s + L'\0';
    data += L'\0';
    Set(REG_MULTI_SZ, data);
  }
  void Set(DWORD type, const std::wstring& data) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key_.Get(), kPending, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                            static_cast<DWORD>(data.size() * sizeof(wchar_t))));
  }
  void Remove() { RegDeleteValueW(key_.Get(), kPending); }

 private:
  UniqueRegistryKey key_;
  bool had_ = false;
  DWORD type_ = 0;
  std::vector<BYTE> saved_;
};

TEST_P(HelperExports, FilesPendingAtRestartReadsTheWholeList) {
  PendingValue pending;
  // Many unrelated pairs first: the list is far longer than an NSIS string.
  std::vector<std::wstring> long_list;
  for (int i = 0; i < 2000; ++i) {
    long_list.push_back(L"\\??\\C:\\Temp\\unrelated-" + std::to_wstring(i) + L".tmp");
    long_list.push_back(L"");
  }
  std::vector<std::wstring> ours_last = long_list;
  ours_last.push_back(L"\\??\\C:\\Apps\\Quillory\\Uninstall.exe");
  ours_last.push_back(L"");
  struct Case {
    const char* name;
    std::vector<std::wstring> strings;
    std::wstring folder, expected;
  };
  const Case cases[] = {
      {"our program's deletion", {L"\\??\\C:\\Apps\\Quillory\\Quillory.exe", L""}, L"C:\\Apps\\Quillory", L"yes"},
      {"our uninstaller after 2000 other pairs", ours_last, L"C:\\Apps\\Quillory", L"yes"},
      {"2000 other pairs only", long_list, L"C:\\Apps\\Quillory", L"no"},
      {"a replacement of our program", {L"\\??\\C:\\T\\new", L"!\\??\\C:\\Apps\\Quillory\\Quillory.exe"},
       L"C:\\Apps\\Quillory", L"yes"},
      {"the folder spelled with / and .. and another case", {L"\\??\\C:\\Apps\\Quillory\\Quillory.exe", L""},
       L"c:/apps/other/../QUILLORY/", L"yes"},
      {"a renamed earlier program only", {L"\\??\\C:\\Apps\\Quillory\\Quillory.exe.123.old", L""},
       L"C:\\Apps\\Quillory", L"no"},
      {"our names in another folder", {L"\\??\\C:\\Apps\\Other\\Quillory.exe", L""}, L"C:\\Apps\\Quillory", L"no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pending.SetPairs(c.strings);
    EXPECT_EQ(c.expected, Call("FilesPendingAtRestart", {c.folder}));
  }
  pending.Set(REG_SZ, std::wstring(L"\\??\\C:\\Apps\\Quillory\\Quillory.exe") + L'\0');
  EXPECT_EQ(L"unreadable", Call("FilesPendingAtRestart", {L"C:\\Apps\\Quillory"})) << "a value of another type";
  pending.Remove();
  EXPECT_EQ(L"no", Call("FilesPendingAtRestart", {L"C:\\Apps\\Quillory"})) << "no value";
}

// A stand-in for Quillory (tests/plugin/wine/quillory_stub.cpp) run as FOLDER\Quillory.exe.
class StandIn {
 public:
  StandIn(const std::wstring& folder, const std::wstring& arguments) {
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring image = folder + L"\\Quillory.exe";
    CopyFileW(Wide(QUILLORY_STUB_EXE).c_str(), image.c_str(), FALSE);
    std::wstring command = L"\"" + image + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (CreateProcessW(image.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &started)) {
      CloseHandle(started.hThread);
      process_.Reset(started.hProcess);
      id_ = started.dwProcessId;
    }
  }
  ~StandIn() {
    if (process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.Get(), 1);
      WaitForSingleObject(process_.Get(), 5000);
    }
  }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  bool Started() const { return static_cast<bool>(process_); }
  bool Running() const { return WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }
  DWORD Id() const { return id_; }

  static std::wstring Wide(const char* unixPath) {
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path) c = c == '/' ? '\\' : c;
    return std::wstring(path.begin(), path.end());
  }

 private:
  UniqueHandle process_;
  DWORD id_ = 0;
};

std::string ReadMarker(const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file || file.Get() == INVALID_HANDLE_VALUE) {
    file.Release();
    return {};
  }
  char text[32] = {};
  DWORD read = 0;
  ReadFile(file.Get(), text, sizeof(text) - 1, &read, nullptr);
  return std::string(text, read);
}

// True once the file exists, within `seconds`.
bool WaitForFile(const std::wstring& path, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(100);
  }
  return false;
}

// The stand-in's main dialog is up once a window with its caption belongs to it.
bool WaitForDialog(DWORD id, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    for (HWND w = FindWindowW(L"#32770", L"Quillory - Corvanta"); w != nullptr;
         w = FindWindowExW(nullptr, w, L"#32770", L"Quillory - Corvanta")) {
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      if (owner == id) return true;
    }
    Sleep(100);
  }
  return false;
}

TEST_P(HelperExports, EndQuilloryAsksTheProgramOfTheFolderToExitAndAnswersItsPrompt) {
  const std::wstring folder = scratch_ + L"\\Program", other = scratch_ + L"\\Other";
  struct Case {
    const char* name;
    const wchar_t* option;
    std::string marker;
  };
  const Case cases[] = {
      {"Exit ends it", L"", "exit"},
      {"a prompt that opens after Exit is answered No", L"--prompt-after-exit ", "no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring marker = scratch_ + L"\\marker.txt";
    DeleteFileW(marker.c_str());
    StandIn program(folder, c.option + marker);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitForDialog(program.Id(), 30));
    // The same program in another folder is not ours and keeps running.
    StandIn elsewhere(other, scratch_ + L"\\other-marker.txt");
    ASSERT_TRUE(WaitForDialog(elsewhere.Id(), 30));

    EXPECT_EQ(L"ended", Call("EndQuillory", {folder + L"\\", L""}));
    EXPECT_FALSE(program.Running());
    EXPECT_EQ(c.marker, ReadMarker(marker));
    EXPECT_TRUE(elsewhere.Running());
  }
  EXPECT_EQ(L"none", Call("EndQuillory", {folder, L""})) << "nothing runs from the folder";
}

TEST_P(HelperExports, EndQuilloryFindsTheProgramOfTheOtherFolderToo) {
  const std::wstring folder = scratch_ + L"\\Program", last = scratch_ + L"\\Last";
  const std::wstring marker = scratch_ + L"\\last-marker.txt";
  DeleteFileW(marker.c_str());
  StandIn program(last, marker);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(WaitForDialog(program.Id(), 30));
  EXPECT_EQ(L"ended", Call("EndQuillory", {folder, last}));
  EXPECT_EQ("exit", ReadMarker(marker));
}

// A copy with no window to ask (as in another user's session): the wait is bounded.
TEST_P(HelperExports, EndQuilloryGivesUpOnAProgramThatDoesNotEnd) {
  const std::wstring folder = scratch_ + L"\\Held";
  const std::wstring marker = scratch_ + L"\\held-marker.txt";
  DeleteFileW(marker.c_str());
  StandIn held(folder, L"--hold-image " + StandIn::Wide(QUILLORY_STUB_EXE) + L" " + marker);
  ASSERT_TRUE(held.Started());
  ASSERT_TRUE(WaitForFile(marker, 30));
  const DWORD started = GetTickCount();
  EXPECT_EQ(L"running", Call("EndQuillory", {folder, L""}));
  const DWORD waited = GetTickCount() - started;
  EXPECT_GE(waited, 9000u);
  EXPECT_LT(waited, 30000u);
  EXPECT_TRUE(held.Running());
}

TEST_P(HelperExports, WaitForProcessTellsEndedFromRunning) {
  const std::wstring marker = scratch_ + L"\\wait-marker.txt";
  StandIn program(scratch_ + L"\\Waited", marker);
  ASSERT_TRUE(program.Started());
  const std::wstring id = std::to_wstring(program.Id());
  EXPECT_EQ(L"running", Call("WaitForProcess", {id, L"100"}));
  ASSERT_TRUE(WaitForDialog(program.Id(), 30));
  PostMessageW(FindWindowW(L"#32770", L"Quillory - Corvanta"), WM_COMMAND, 193, 0);
  EXPECT_EQ(L"ended", Call("WaitForProcess", {id, L"10000"}));
  EXPECT_EQ(L"error", Call("WaitForProcess", {L"0", L"100"})) << "no such process";
}

void WriteText(const std::wstring& path, const std::string& text) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file.Get() != INVALID_HANDLE_VALUE) WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  if (file.Get() == INVALID_HANDLE_VALUE) file.Release();
}

// The two file exports on real files: the result on top, the aside name under it.
TEST_P(HelperExports, ReplaceWithNewAndRemoveFileReportWhatHappened) {
  const std::wstring folder = scratch_ + L"\\Files", path = folder + L"\\Quillory.exe";
  CreateDirectoryW(folder.c_str(), nullptr);
  WriteText(path, "old");
  WriteText(path + L".new", "new");
  std::vector<std::wstring> left = dll_.Call("ReplaceWithNew", {path, L"now"});
  ASSERT_EQ(2u, left.size());
  EXPECT_EQ(L"done", left[0]);
  EXPECT_EQ("new", ReadMarker(path));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(left[1].c_str())) << "the old file deleted";

  // Open without delete sharing: it can be neither renamed nor replaced.
  WriteText(path + L".new", "newer");
  {
    UniqueHandle lock(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, lock.Get());
    EXPECT_EQ(L"failed", dll_.Call("ReplaceWithNew", {path, L"restart"}).front());
    EXPECT_EQ("new", ReadMarker(path)) << "nothing changed";
    EXPECT_EQ("newer", ReadMarker(path + L".new"));
  }
  // For one user, a file that cannot be deleted now stays where it is.
  {
    UniqueHandle lock(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, lock.Get());
    const std::vector<std::wstring> kept = dll_.Call("RemoveFile", {path, L"now"});
    ASSERT_EQ(2u, kept.size()) << "both arguments taken, two results pushed";
    EXPECT_EQ(L"failed", kept[0]);
    EXPECT_EQ("new", ReadMarker(path));
  }
  EXPECT_EQ(L"done", dll_.Call("RemoveFile", {path, L"now"}).front());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
  EXPECT_EQ(L"done", dll_.Call("RemoveFile", {path, L"restart"}).front()) << "a file already gone";
  DeleteFileW((path + L".new").c_str());
}

// Both new files in place together, or neither when one old file cannot be moved.
TEST_P(HelperExports, ReplaceBothWithNewPutsBothInPlaceOrNeither) {
  const std::wstring folder = scratch_ + L"\\Pair", program = folder + L"\\Quillory.exe",
                     uninstaller = folder + L"\\Uninstall.exe";
  CreateDirectoryW(folder.c_str(), nullptr);
  WriteText(program, "old");
  WriteText(uninstaller, "old 2");
  WriteText(program + L".new", "new");
  WriteText(uninstaller + L".new", "new 2");
  {
    // The second old file open without delete sharing: it cannot be moved aside.
    UniqueHandle lock(CreateFileW(uninstaller.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, lock.Get());
    const std::vector<std::wstring> left = dll_.Call("ReplaceBothWithNew", {program, uninstaller, L"now"});
    ASSERT_EQ(2u, left.size());
    EXPECT_EQ(L"failed", left[0]);
    EXPECT_EQ(L"", left[1]) << "everything put back";
    EXPECT_EQ("old", ReadMarker(program)) << "the first old file put back";
    EXPECT_EQ("old 2", ReadMarker(uninstaller));
    EXPECT_EQ("new", ReadMarker(program + L".new"));
    EXPECT_EQ("new 2", ReadMarker(uninstaller + L".new"));
  }
  const std::vector<std::wstring> left = dll_.Call("ReplaceBothWithNew", {program, uninstaller, L"now"});
  ASSERT_EQ(2u, left.size());
  EXPECT_EQ(L"done", left[0]);
  EXPECT_EQ(L"", left[1]);
  EXPECT_EQ("new", ReadMarker(program));
  EXPECT_EQ("new 2", ReadMarker(uninstaller));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((program + L".new").c_str()));
  DeleteFileW(program.c_str());
  DeleteFileW(uninstaller.c_str());
}

bool TokenIsElevated() {
  UniqueHandle token;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()) &&
         GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size) &&
         elevation.TokenIsElevated != 0;
}

// Every export takes exactly its own arguments and leaves exactly its results, on its
// early returns too: what the installer pushed before the call is still there, on top.
TEST_P(HelperExports, EachExportLeavesTheStackBalanced) {
  const std::wstring folder = scratch_ + L"\\Depth";
  CreateDirectoryW(folder.c_str(), nullptr);
  for (const wchar_t* name : {L"\\a.exe", L"\\b.exe", L"\\c.exe", L"\\d.exe"}) {
    WriteText(folder + name, "old");
    WriteText(folder + name + L".new", "new");
  }
  struct Case {
    const char* name;
    std::vector<std::wstring> arguments;
    std::size_t results;
  };
  std::vector<Case> cases = {
      {"NormalisePath", {L""}, 1},
      {"NormalisePath", {L"C:\\Apps\\Q\\"}, 1},
      {"EndQuillory", {L"", L""}, 1},
      {"EndQuillory", {folder, folder + L"\\Other"}, 1},
      {"FilesPendingAtRestart", {L""}, 1},
      {"FilesPendingAtRestart", {L"C:\\Apps\\Quillory"}, 1},
      {"IsPlainFolder", {L""}, 1},
      {"IsPlainFolder", {folder}, 1},
      {"ReplaceWithNew", {folder + L"\\missing.exe", L"now"}, 2},
      {"ReplaceWithNew", {folder + L"\\a.exe", L"now"}, 2},
      {"ReplaceBothWithNew", {folder + L"\\missing.exe", folder + L"\\b.exe", L"bad word"}, 2},
      {"ReplaceBothWithNew", {folder + L"\\b.exe", folder + L"\\c.exe", L"now"}, 2},
      {"RemoveFile", {L"", L""}, 2},
      {"RemoveFile", {folder + L"\\d.exe", L"now"}, 2},
      {"UserProgramFiles", {}, 1},
      {"WaitForProcess", {L"not a number", L""}, 1},
      {"WaitForProcess", {std::to_wstring(GetCurrentProcessId()), L"0"}, 1},
  };
  // Not elevated, it would start this test again; elevated, it refuses at once.
  const bool elevated = TokenIsElevated();
  if (elevated) cases.push_back({"RunElevated", {}, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.arguments.size()) + " argument(s), first: " +
                 (c.arguments.empty() ? std::string() : std::string(c.arguments[0].begin(), c.arguments[0].end())));
    std::vector<std::wstring> stack = c.arguments;
    stack.push_back(L"pushed before");
    const std::vector<std::wstring> left = dll_.Call(c.name, stack);
    ASSERT_EQ(c.results + 1, left.size());
    EXPECT_EQ(L"pushed before", left.back());
  }
  if (elevated) {
    EXPECT_EQ(L"error 5", Call("RunElevated", {})) << "elevated already: refused without a launch";
  }
}

// U+0141 is in neither code page 1252 nor 932: a path through a folder so named cannot be
// carried by the ANSI flavour and comes back empty, never best-fitted to "L"; a folder
// named in the code page is carried (the control).
TEST_P(HelperExports, NormalisePathGivesNothingForAPathTheCodePageCannotHold) {
  const std::wstring outside = scratch_ + L"\\\u0141ukasz";
  const std::wstring inside = scratch_ + (GetACP() == 932 ? L"\\\u8868" : L"\\Zo\u00eb");
  wchar_t saved[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, saved);
  struct Case {
    std::wstring folder;
    bool carried;
  };
  const Case cases[] = {{outside, GetParam() == Flavour::Unicode}, {inside, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.carried ? "carried" : "not carried"));
    CreateDirectoryW(c.folder.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryW(c.folder.c_str()));
    const std::wstring normalised = Call("NormalisePath", {L"Quillory"});
    SetCurrentDirectoryW(saved);
    EXPECT_EQ(c.carried ? c.folder + L"\\Quillory" : L"", normalised);
  }
}

// Short (8.3) names of the part that exists are expanded; the rest is kept as written.
TEST_P(HelperExports, NormalisePathExpandsShortNames) {
  const std::wstring longFolder = scratch_ + L"\\Program Files Long Name";
  CreateDirectoryW(longFolder.c_str(), nullptr);
  wchar_t shortName[MAX_PATH] = {};
  ASSERT_NE(0u, GetShortPathNameW(longFolder.c_str(), shortName, MAX_PATH));
  ASSERT_NE(longFolder, shortName) << "control: the folder has a short name that differs";
  EXPECT_EQ(longFolder, Call("NormalisePath", {shortName}));
  EXPECT_EQ(longFolder + L"\\Not There\\QUILLO~1", Call("NormalisePath", {std::wstring(shortName) + L"\\Not There\\QUILLO~1\\"}));
}

INSTANTIATE_TEST_SUITE_P(Flavours, HelperExports, ::testing::Values(Flavour::Ansi, Flavour::Unicode),
                         [](const ::testing::TestParamInfo<Flavour>& param) { return plugin_test::FlavourName(param.param); });

}  // namespace
