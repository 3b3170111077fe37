#include "file_relocation_win.h"

#include "config_file_win.h"
#include "handles_win.h"
#include "known_folders_win.h"
#include "relocation_rules.h"

namespace corvanta {
namespace {

bool Exists(const TString& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TString Bracketed(const TString& text) { return TEXT("[") + text + TEXT("]"); }

// "[from][name] to [to]", the common part of the move lines.
TString MovePhrase(const TString& from, const TString& name, const TString& to) {
  return Bracketed(from) + Bracketed(name) + TEXT(" to ") + Bracketed(to);
}

TString ErrorPhrase(DWORD error) { return TEXT(" - Error [") + Num(error) + TEXT("]"); }

bool IsNotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// MoveFile's outcome: ERROR_SUCCESS, or the error code read right after the call,
// before anything else can overwrite it.
DWORD MoveFileResult(const TString& from, const TString& to) {
  return MoveFile(from.c_str(), to.c_str()) ? ERROR_SUCCESS : GetLastError();
}

void LogMove(DWORD error, const TString& from, const TString& name, const TString& to, RtfLog& log) {
  if (error == ERROR_SUCCESS) {
    log.Write(TEXT("Moved ") + MovePhrase(from, name, to));
  } else {
    log.Write(TEXT("Could not move ") + MovePhrase(from, name, to) + ErrorPhrase(error));
  }
}

void RelocateLogFolderSetting(const TString& oldFolder, const TString& newFolder, const TString& config,
                              RtfLog& log) {
  const TString value = ReadConfigValue(config, "LogFolder", Join(newFolder, TEXT("Logs")));
  const LogFolderChange<TCHAR> change = RelocateLogFolder<TCHAR>(value, oldFolder, newFolder);
  if (!change.rewrite) {
    log.Write(TEXT("Kept log folder location ") + Bracketed(change.shown));
    return;
  }
  const DWORD error = WriteConfigValue(config, "LogFolder", change.stored);
  if (error == ERROR_SUCCESS) {
    log.Write(TEXT("Updated log folder location ") + Bracketed(change.stored));
  } else {
    // The file still holds the old value; say so rather than claim the update.
    log.Write(TEXT("Could not update log folder location ") + Bracketed(change.stored) + ErrorPhrase(error));
  }
}

}  // namespace

std::int32_t FileTimeSeconds(const TString& path) {
  FileHandle file(CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  FILETIME written;
  if (file && GetFileTime(file.Get(), nullptr, nullptr, &written)) return UnixSeconds(written);
  return UnixSecondsNow();
}

void MoveDataFile(const TString& name, const TString& from, const TString& to, RtfLog& log) {
  const TString source = Join(from, name);
  const TString destination = Join(to, name);
  const std::int32_t s = Exists(source) ? FileTimeSeconds(source) : 0;
  const std::int32_t d = Exists(destination) ? FileTimeSeconds(destination) : 0;

  switch (ChooseFileAction(s, d, from == to)) {
    case FileAction::Skip:
      return;
    case FileAction::Keep:
      log.Write(TEXT("Kept ") + Bracketed(name) + TEXT(" in ") + Bracketed(from));
      return;
    case FileAction::BackupDestinationThenMove: {
      const TString backup = BackupName<TCHAR>(name, d);
      if (const DWORD error = MoveFileResult(destination, Join(to, backup)); error == ERROR_SUCCESS) {
        log.Write(TEXT("Renamed older file to ") + Bracketed(backup));
      } else {
        log.Write(TEXT("Could not rename older file to ") + Bracketed(backup) + ErrorPhrase(error));
      }
    }
      [[fallthrough]];
    case FileAction::Move:
      LogMove(MoveFileResult(source, destination), from, name, to, log);
      return;
    case FileAction::MoveSourceToBackup:
      LogMove(MoveFileResult(source, Join(to, BackupName<TCHAR>(name, s))), from, name, to, log);
      return;
    case FileAction::RemoveSource:
      if (DeleteFile(source.c_str())) {
        log.Write(TEXT("Removed ") + Bracketed(from) + Bracketed(name) + TEXT(" - already exists in ") +
                  Bracketed(to));
      } else if (const DWORD error = GetLastError(); !IsNotFound(error)) {
        log.Write(TEXT("Could not remove ") + Bracketed(from) + Bracketed(name) + TEXT(" - already exists in ") +
                  Bracketed(to) + ErrorPhrase(error));
      }
      return;
  }
}

void MoveFolderFiles(const TString& from, const TString& to, RtfLog& log) {
  CreateDirectory(to.c_str(), nullptr);
  log.Write(TEXT("Looking in ") + Bracketed(from));
  WIN32_FIND_DATA entry;
  FindHandle find(FindFirstFile(Join(from, TEXT("*")).c_str(), &entry));
  if (find) {
    do {
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) MoveDataFile(entry.cFileName, from, to, log);
    } while (FindNextFile(find.Get(), &entry));
  }
  find.Reset();
  if (RemoveDirectory(from.c_str())) {
    log.Write(TEXT("Removed empty folder ") + Bracketed(from));
  } else if (const DWORD error = GetLastError(); !IsNotFound(error)) {
    log.Write(TEXT("Could not remove ") + Bracketed(from) + ErrorPhrase(error));
  }
}

void RelocateDataFiles(const TString& oldFolder, bool fresh) {
  TString roaming;
  // Without the user's folder there is no destination; a relative "\Zephrane" would
  // land at the root of whatever drive is current.
  if (!GetKnownFolder(CSIDL_APPDATA, roaming)) return;
  const TString n = Join(roaming, TEXT("Zephrane"));
  const TString nData = Join(n, TEXT("Data"));
  const TString nIpStats = Join(n, TEXT("IP Stats"));
  const TString nLogs = Join(n, TEXT("Logs"));
  const TString nCsv = Join(nLogs, TEXT("CSV"));
  for (const TString* folder : {&n, &nData, &nIpStats, &nLogs, &nCsv}) CreateDirectory(folder->c_str(), nullptr);

  RtfLog log(Join(nData, TEXT("v2.65 update log.dat")), fresh);
  log.Write(TEXT("Updating file locations for v2.65 installation..."));
  log.Write(TEXT("... from ") + Bracketed(oldFolder));
  log.Write(TEXT("... to ") + Bracketed(n));

  MoveDataFile(TEXT("config.dat"), oldFolder, n, log);
  RelocateLogFolderSetting(oldFolder, n, Join(n, TEXT("config.dat")), log);

  for (const TCHAR* name : {TEXT("config.bin"), TEXT("log.dat"), TEXT("profile.dat")}) {
    MoveDataFile(name, oldFolder, n, log);
  }
  const TString oldData = Join(oldFolder, TEXT("Data"));
  for (const TCHAR* name : {TEXT("logSystem.001"), TEXT("logSystem.002"), TEXT("logSystem.003"),
                            TEXT("logSystem.004"), TEXT("logSystem.dat"), TEXT("stats.dat"),
                            TEXT("v2.60 update log.dat")}) {
    MoveDataFile(name, oldData, nData, log);
  }
  const TString oldLogs = Join(oldFolder, TEXT("Logs"));
  MoveFolderFiles(Join(oldFolder, TEXT("IP Stats")), nIpStats, log);
  MoveFolderFiles(Join(oldLogs, TEXT("CSV")), nCsv, log);
  MoveFolderFiles(oldLogs, nLogs, log);
}

}  // namespace corvanta
