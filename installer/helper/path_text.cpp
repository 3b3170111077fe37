#include "path_text.h"

namespace installer_helper {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveRoot(const std::u16string& path) { return path.size() == 3 && path[1] == u':' && IsSeparator(path[2]); }

bool IsUncServer(const std::u16string& path) {
  return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
         path.find_first_of(u"\\/", 2) == std::u16string::npos;
}

}  // namespace

std::u16string WithoutTrailingSeparators(std::u16string path) {
  while (path.size() > 1 && IsSeparator(path.back()) && !IsDriveRoot(path)) path.pop_back();
  return path;
}

std::vector<std::u16string> PathAndAncestors(const std::u16string& path) {
  std::vector<std::u16string> chain;
  std::u16string current = WithoutTrailingSeparators(path);
  while (!current.empty()) {
    chain.push_back(current);
    if (IsDriveRoot(current)) break;
    const std::size_t last = current.find_last_of(u"\\/");
    if (last == std::u16string::npos) break;
    std::u16string parent = current.substr(0, last);
    if (parent.size() == 2 && parent[1] == u':') parent += u'\\';
    // "\\server\share" is a root too: "\\server" is no folder.
    if (parent.empty() || IsUncServer(parent)) break;
    current = parent;
  }
  return chain;
}

}  // namespace installer_helper
