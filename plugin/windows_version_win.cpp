#include "windows_version_win.h"

#include "os_name.h"

namespace corvanta {

static_assert(sizeof(OSVERSIONINFOA) == 148, "the ANSI version record is 148 bytes");

const char* GetOsName(DWORD* major, DWORD* minor) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return "Unknown";
  if (major != nullptr) *major = info.dwMajorVersion;
  if (minor != nullptr) *minor = info.dwMinorVersion;
  return OsNameFor(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

}  // namespace corvanta
