#include "known_folder_win.h"

#include <windows.h>
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace installer_helper {

std::wstring UserProgramFiles() {
  PWSTR path = nullptr;
  // The path is allocated even on failure and must be freed either way (Remarks).
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_UserProgramFiles, KF_FLAG_DEFAULT, nullptr, &path);
  std::wstring folder = SUCCEEDED(result) && path != nullptr ? path : L"";
  CoTaskMemFree(path);
  return folder;
}

}  // namespace installer_helper
