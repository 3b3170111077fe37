#include "path_text.h"

namespace installer_helper {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveRoot(const std::u16string& path) { return path.size() == 3 && path[1] == u':' && IsSeparator(path[2]); }

}  // namespace

std::u16string WithoutTrailingSeparators(std::u16string path) {
  while (path.size() > 1 && IsSeparator(path.back()) && !IsDriveRoot(path)) path.pop_back();
  return path;
}

}  // namespace installer_helper
