#include "known_folder_win.h"

#include <windows.h>
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace installer_helper {

namespace {

// The path is allocated even on failure and must be freed either way (Remarks).
// KF_FLAG_DONT_VERIFY: a fresh profile has no Programs folder yet, and without the flag
// the call fails for an absent folder. KF_FLAG_CREATE is not wanted either: the
// installer creates the folder when it installs, so a cancelled run leaves none behind.
// https://learn.microsoft.com/windows/win32/api/shlobj_core/ne-shlobj_core-known_folder_flag
std::wstring KnownFolder(KnownFolderPath knownFolderPath, REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  const HRESULT result = knownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  std::wstring folder = SUCCEEDED(result) && path != nullptr ? path : L"";
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::wstring UserProgramFiles(KnownFolderPath knownFolderPath) {
  std::wstring folder = KnownFolder(knownFolderPath, FOLDERID_UserProgramFiles);
  // Where the shell does not know the folder (Wine), its documented default.
  if (folder.empty()) {
    if (const std::wstring local = KnownFolder(knownFolderPath, FOLDERID_LocalAppData); !local.empty()) {
      folder = local + L"\\Programs";
    }
  }
  return folder;
}

std::wstring UserProgramFiles() { return UserProgramFiles(SHGetKnownFolderPath); }

}  // namespace installer_helper
