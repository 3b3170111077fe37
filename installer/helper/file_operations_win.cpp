#include "file_operations_win.h"

#include <windows.h>

namespace installer_helper {

bool WindowsFiles::Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WindowsFiles::Move(const std::wstring& from, const std::wstring& to) {
  return MoveFileW(from.c_str(), to.c_str()) != FALSE;
}

bool WindowsFiles::Delete(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Needs an administrator's token (Remarks); the script asks for it for all users only.
bool WindowsFiles::DeleteAtRestart(const std::wstring& path) {
  return MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

unsigned long WindowsFiles::Stamp() { return GetTickCount(); }

}  // namespace installer_helper
