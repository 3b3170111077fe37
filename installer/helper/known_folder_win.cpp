#include "known_folder_win.h"

#include <windows.h>
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace installer_helper {

namespace {

// The path is allocated even on failure and must be freed either way (Remarks).
std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::wstring folder = SUCCEEDED(result) && path != nullptr ? path : L"";
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::wstring UserProgramFiles() {
  std::wstring folder = KnownFolder(FOLDERID_UserProgramFiles);
  // Where the shell does not know the folder (Wine), its documented default.
  if (folder.empty()) {
    if (const std::wstring local = KnownFolder(FOLDERID_LocalAppData); !local.empty()) folder = local + L"\\Programs";
  }
  return folder;
}

}  // namespace installer_helper
