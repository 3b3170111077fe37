// Decisions of the data file relocation that need no file system: what to do with one
// file given the two copies' times, the backup names, and the "LogFolder" rewrite.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text_units.h"

namespace corvanta {

enum class FileAction {
  Skip,                       // no source
  Move,                       // no destination yet
  BackupDestinationThenMove,  // the destination is older: keep it as name.<d>.bak
  MoveSourceToBackup,         // the destination is newer: the source becomes name.<s>.bak
  RemoveSource,               // same time in another folder: the copy is already there
  Keep,                       // same time, same folder: nothing to move
};

// Times are whole seconds since 1970; 0 stands for a missing file.
inline FileAction ChooseFileAction(std::int32_t source, std::int32_t destination, bool sameFolder) {
  if (source == 0) return FileAction::Skip;
  if (destination < source) return destination == 0 ? FileAction::Move : FileAction::BackupDestinationThenMove;
  if (source < destination) return FileAction::MoveSourceToBackup;
  return sameFolder ? FileAction::Keep : FileAction::RemoveSource;
}

template <class CharT>
std::basic_string<CharT> BackupName(std::basic_string_view<CharT> name, std::int32_t seconds) {
  std::basic_string<CharT> out(name);
  out += CharT('.');
  out += Ascii<CharT>(std::to_string(seconds));
  out += Ascii<CharT>(".bak");
  return out;
}

// "LogFolder" stores blanks as "*". A value inside the old folder is moved to the new
// one; `stored` is what goes back into the file, `shown` the value with blanks.
template <class CharT>
struct LogFolderChange {
  bool rewrite = false;
  std::basic_string<CharT> stored;
  std::basic_string<CharT> shown;
};

template <class CharT>
LogFolderChange<CharT> RelocateLogFolder(std::basic_string_view<CharT> storedValue,
                                         std::basic_string_view<CharT> oldFolder,
                                         std::basic_string_view<CharT> newFolder) {
  LogFolderChange<CharT> change;
  change.shown.assign(storedValue);
  for (CharT& c : change.shown) {
    if (c == CharT('*')) c = CharT(' ');
  }
  // An empty old folder is "contained" in every text but names no place to move from.
  if (oldFolder.empty() || change.shown.find(oldFolder.data(), 0, oldFolder.size()) == std::basic_string<CharT>::npos) {
    return change;
  }
  change.rewrite = true;
  change.stored = ReplaceAll<CharT>(change.shown, oldFolder, newFolder);
  for (CharT& c : change.stored) {
    if (c == CharT(' ')) c = CharT('*');
  }
  return change;
}

}  // namespace corvanta
