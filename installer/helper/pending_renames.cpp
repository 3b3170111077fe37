#include "pending_renames.h"

namespace installer_helper {
namespace {

bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::u16string AsWin32Path(std::u16string name) {
  if (!name.empty() && name[0] == u'!') name.erase(0, 1);
  if (StartsWith(name, u"\\??\\UNC\\")) return u"\\\\" + name.substr(8);
  if (StartsWith(name, u"\\??\\")) return name.substr(4);
  return name;
}

}  // namespace

std::vector<std::u16string> PendingPaths(const std::u16string& units) {
  std::vector<std::u16string> paths;
  std::size_t start = 0;
  while (start < units.size()) {
    std::size_t end = units.find(u'\0', start);
    if (end == std::u16string::npos) end = units.size();
    // An empty string is the target of a deletion, or the list's final terminator.
    if (end > start) {
      std::u16string path = AsWin32Path(units.substr(start, end - start));
      if (!path.empty()) paths.push_back(std::move(path));
    }
    start = end + 1;
  }
  return paths;
}

bool AnyIsOurs(const std::vector<std::u16string>& pending, const std::vector<std::u16string>& ours,
               const std::function<bool(const std::u16string&, const std::u16string&)>& same) {
  for (const std::u16string& path : pending) {
    for (const std::u16string& our : ours) {
      if (same(path, our)) return true;
    }
  }
  return false;
}

}  // namespace installer_helper
