// Path spelling rules that need no Windows call. Portable.
#pragma once

#include <string>
#include <vector>

namespace installer_helper {

// `path` without trailing backslashes or slashes, but a drive's root ("C:\") and a lone
// "\" keep theirs, as PathRemoveBackslash leaves a root.
// https://learn.microsoft.com/windows/win32/api/shlwapi/nf-shlwapi-pathremovebackslashw
std::u16string WithoutTrailingSeparators(std::u16string path);

// `path` and each folder above it, nearest first, up to and with its root: "C:\A\B" gives
// "C:\A\B", "C:\A", "C:\". `path` is full and without a trailing separator.
std::vector<std::u16string> PathAndAncestors(const std::u16string& path);

}  // namespace installer_helper
