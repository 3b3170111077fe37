// The user's programs folder, where programs installed for one user go
// (FOLDERID_UserProgramFiles, by default %LOCALAPPDATA%\Programs).
// https://learn.microsoft.com/windows/win32/shell/knownfolderid
#pragma once

#include <string>

namespace installer_helper {

// Empty when the shell cannot name it.
std::wstring UserProgramFiles();

}  // namespace installer_helper
