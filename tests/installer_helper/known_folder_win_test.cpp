// The user's programs folder through a stand-in for the shell's lookup: Wine 8 answers
// E_INVALIDARG for FOLDERID_UserProgramFiles with and without KF_FLAG_DONT_VERIFY, so
// only the fallback can be reached there for real.
#include "known_folder_win.h"

#include <gtest/gtest.h>

#include <initguid.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace installer_helper {
namespace {

// What the stand-in answers for each folder, and the flags it was asked with.
struct Answer {
  HRESULT result;
  const wchar_t* path;  // handed back even on failure when set, as the shell may
};
Answer programs, local;
std::vector<DWORD> flagsSeen;

HRESULT STDAPICALLTYPE StandInKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE, PWSTR* path) {
  flagsSeen.push_back(flags);
  const Answer& answer = IsEqualGUID(id, FOLDERID_UserProgramFiles) ? programs
                         : IsEqualGUID(id, FOLDERID_LocalAppData)    ? local
                                                                     : Answer{E_INVALIDARG, nullptr};
  *path = nullptr;
  if (answer.path != nullptr) {
    const std::size_t bytes = (wcslen(answer.path) + 1) * sizeof(wchar_t);
    *path = static_cast<PWSTR>(CoTaskMemAlloc(bytes));
    memcpy(*path, answer.path, bytes);
  }
  return answer.result;
}

TEST(UserProgramFiles, TheShellsFolderOrItsDocumentedDefault) {
  struct Case {
    const char* name;
    Answer programs, local;
    std::wstring folder;
  };
  const Case cases[] = {
      {"the shell knows it", {S_OK, L"D:\\Users\\Zo\\Programs"}, {S_OK, L"C:\\Local"}, L"D:\\Users\\Zo\\Programs"},
      {"unknown to the shell (Wine 8): the local folder's Programs", {E_INVALIDARG, nullptr}, {S_OK, L"C:\\Local"},
       L"C:\\Local\\Programs"},
      {"a failure that hands back a path anyway: not taken", {E_FAIL, L"X:\\Wrong"}, {S_OK, L"C:\\Local"},
       L"C:\\Local\\Programs"},
      {"neither known", {E_INVALIDARG, nullptr}, {E_FAIL, nullptr}, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    programs = c.programs;
    local = c.local;
    flagsSeen.clear();
    EXPECT_EQ(c.folder, UserProgramFiles(StandInKnownFolderPath));
    ASSERT_FALSE(flagsSeen.empty());
    // A fresh profile has no Programs folder yet: asked without verifying it exists.
    for (DWORD flags : flagsSeen) EXPECT_EQ(static_cast<DWORD>(KF_FLAG_DONT_VERIFY), flags);
  }
}

}  // namespace
}  // namespace installer_helper
