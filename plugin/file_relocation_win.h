// Moving Zephrane's data files from an old installation into the per-user folder.
#pragma once

#include "rtf_log_win.h"
#include "tstring_win.h"

namespace corvanta {

// Last-write time in seconds since 1970, or the current time when unreadable.
std::int32_t FileTimeSeconds(const TString& path);

// One file from `from` to `to`, keeping the newer copy and a backup of the older.
void MoveDataFile(const TString& name, const TString& from, const TString& to, RtfLog& log);

// Every file directly in `from`, then `from` itself when that leaves it empty.
void MoveFolderFiles(const TString& from, const TString& to, RtfLog& log);

// One old location into "<roaming>\Zephrane"; `fresh` starts the log anew.
void RelocateDataFiles(const TString& oldFolder, bool fresh);

}  // namespace corvanta
