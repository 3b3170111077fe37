// The user's programs folder, where programs installed for one user go
// (FOLDERID_UserProgramFiles, by default %LOCALAPPDATA%\Programs).
// https://learn.microsoft.com/windows/win32/shell/knownfolderid
#pragma once

#include <windows.h>
#include <shtypes.h>

#include <string>

namespace installer_helper {

// As SHGetKnownFolderPath: replaceable in tests (Wine 8 does not know the folder).
using KnownFolderPath = HRESULT(STDAPICALLTYPE*)(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);

// Its documented default where the shell does not know it; empty when neither is known.
std::wstring UserProgramFiles(KnownFolderPath knownFolderPath);
std::wstring UserProgramFiles();

}  // namespace installer_helper
