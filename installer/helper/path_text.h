// Path spelling rules that need no Windows call. Portable.
#pragma once

#include <string>

namespace installer_helper {

// `path` without trailing backslashes or slashes, but a drive's root ("C:\") and a lone
// "\" keep theirs, as PathRemoveBackslash leaves a root.
// https://learn.microsoft.com/windows/win32/api/shlwapi/nf-shlwapi-pathremovebackslashw
std::u16string WithoutTrailingSeparators(std::u16string path);

}  // namespace installer_helper
