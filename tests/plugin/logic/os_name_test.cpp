#include "os_name.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

struct VersionCase {
  unsigned long platform, major, minor;
  const char* name;
};

TEST(OsName, NamesEachKnownVersionAndNothingLater) {
  const VersionCase cases[] = {
      {2, 4, 0, "NT"},         {2, 5, 0, "2000"},  {2, 5, 1, "XP"},      {2, 5, 2, "Server_2003"},
      {2, 6, 0, "Vista"},      {2, 6, 1, "Windows_7"},
      // Windows 8, 8.1 and 10 are deliberately not named.
      {2, 6, 2, "Unknown"},    {2, 6, 3, "Unknown"}, {2, 10, 0, "Unknown"},
      {1, 4, 0, "95"},         {1, 4, 10, "98"},   {1, 4, 90, "Me"},     {0, 4, 90, "Me"},
      // The 9x numbers mean nothing on NT, and the NT numbers nothing elsewhere.
      {2, 4, 10, "Unknown"},   {1, 6, 1, "Unknown"}, {1, 5, 1, "Unknown"},
  };
  for (const VersionCase& c : cases) {
    EXPECT_STREQ(c.name, OsNameFor(c.platform, c.major, c.minor)) << c.platform << " " << c.major << "." << c.minor;
  }
}

TEST(OsName, VirtualStoreOnlyOnVistaAndWindows7) {
  EXPECT_TRUE(IsVistaOrWindows7("Vista"));
  EXPECT_TRUE(IsVistaOrWindows7("Windows_7"));
  for (const char* other : {"Unknown", "XP", "Server_2003", "Me", ""}) EXPECT_FALSE(IsVistaOrWindows7(other)) << other;
}

}  // namespace
}  // namespace corvanta
