// Putting a new file in the place of an old one, and removing one, without ever leaving
// neither: Windows lets a running program's file be renamed but never deleted or
// overwritten, so the old file is renamed aside first and deleted after, at the next
// restart while a program still runs from it. A delete at restart goes by name
// (MoveFileEx, MOVEFILE_DELAY_UNTIL_REBOOT), so only the unique aside name is ever
// scheduled, never a name that a later installation writes. Portable: the Windows calls
// are behind FileOperations.
// https://learn.microsoft.com/windows/win32/api/winbase/nf-winbase-movefileexw
#pragma once

#include <string>
#include <vector>

namespace installer_helper {

class FileOperations {
 public:
  virtual ~FileOperations() = default;
  virtual bool Exists(const std::wstring& path) = 0;
  [[nodiscard]] virtual bool Move(const std::wstring& from, const std::wstring& to) = 0;
  [[nodiscard]] virtual bool Delete(const std::wstring& path) = 0;  // true also when it is not there
  [[nodiscard]] virtual bool DeleteAtRestart(const std::wstring& path) = 0;
  // A number that differs from one run to the next (the tick count), for aside names.
  virtual unsigned long Stamp() = 0;
};

enum class FileOutcome {
  Done,     // in place (or removed) now
  Restart,  // in place; the old file is deleted at the next restart
  Left,     // in place; the old file could be neither deleted nor scheduled: `aside` stays
  Failed,   // nothing changed (the new file, if any, is where it was)
};

struct FileResult {
  FileOutcome outcome;
  std::wstring aside;  // where the old file went, when it was moved aside
};

// Whether a deletion may be left for the next restart. Scheduling one needs an
// administrator's token (MoveFileEx, MOVEFILE_DELAY_UNTIL_REBOOT, Remarks), which an
// installation for one user does not have, so it never tries.
enum class AtRestart { Allowed, Never };

// `path`.new takes the place of `path`; with AtRestart::Never an old file in use is Left.
FileResult ReplaceWithNew(FileOperations& files, const std::wstring& path, AtRestart atRestart);

struct PairResult {
  FileOutcome outcome;
  // The old files' aside names that are still there: to be deleted at the restart
  // (Restart), left (Left), or not put back after a failure (Failed).
  std::vector<std::wstring> asides;
};

// `first`.new and `second`.new take the places of `first` and `second` together, or
// neither does: both old files are moved aside before either new file goes in, and any
// failure puts back what was moved. Failed when either new file is missing.
PairResult ReplaceBothWithNew(FileOperations& files, const std::wstring& first, const std::wstring& second,
                              AtRestart atRestart);

// `path` removed, now or at the next restart. A file that cannot even be renamed (the
// running uninstaller's own, which NSIS holds open) is scheduled by its own name. With
// AtRestart::Never a file that cannot be deleted now is Failed and stays where it is,
// so the removal can be tried again.
FileResult RemoveFile(FileOperations& files, const std::wstring& path, AtRestart atRestart);

}  // namespace installer_helper
