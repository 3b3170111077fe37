// The files that Windows renames or deletes at its next start: the Session Manager's
// PendingFileRenameOperations, as MoveFileEx writes it. Portable: the caller reads the
// value and spells paths the one full way (path_win.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace installer_helper {

// Every path the list names, sources and non-empty targets, as Win32 paths: the "!" of a
// replacement target and the NT prefix "\??\" are taken off, "\??\UNC\server" becomes
// "\\server". `units` is the value's data as UTF-16 code units, read whole; a last string
// without its terminator counts as ended (RegQueryValueEx, Remarks: REG_MULTI_SZ data may
// lack its terminators).
// https://learn.microsoft.com/windows/win32/api/winbase/nf-winbase-movefileexw
std::vector<std::u16string> PendingPaths(const std::u16string& units);

// True when any of `pending` is one of `ours`, as `same` compares two paths.
bool AnyIsOurs(const std::vector<std::u16string>& pending, const std::vector<std::u16string>& ours,
               const std::function<bool(const std::u16string&, const std::u16string&)>& same);

}  // namespace installer_helper
