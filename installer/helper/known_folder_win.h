// The user's programs folder, where programs installed for one user go
// (FOLDERID_UserProgramFiles, by default %LOCALAPPDATA%\Programs).
// https://learn.microsoft.com/windows/win32/shell/knownfolderid
#pragma once

#include <string>

namespace installer_helper {

// Its documented default where the shell does not know it; empty when neither is known.
std::wstring UserProgramFiles();

}  // namespace installer_helper
