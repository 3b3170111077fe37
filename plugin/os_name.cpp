#include "os_name.h"

#include <cstring>

namespace corvanta {

const char* OsNameFor(unsigned long platformId, unsigned long major, unsigned long minor) {
  struct Entry {
    bool nt;
    unsigned long major, minor;
    const char* name;
  };
  static constexpr Entry kTable[] = {
      {true, 4, 0, "NT"},          {true, 5, 0, "2000"},      {true, 5, 1, "XP"},
      {true, 5, 2, "Server_2003"}, {true, 6, 0, "Vista"},     {true, 6, 1, "Windows_7"},
      {false, 4, 0, "95"},         {false, 4, 10, "98"},      {false, 4, 90, "Me"},
  };
  const bool nt = platformId == kPlatformNt;
  for (const Entry& e : kTable) {
    if (e.nt == nt && e.major == major && e.minor == minor) return e.name;
  }
  return "Unknown";
}

bool IsVistaOrWindows7(const char* osName) {
  return std::strstr(osName, "Vista") != nullptr || std::strstr(osName, "Windows_7") != nullptr;
}

}  // namespace corvanta
