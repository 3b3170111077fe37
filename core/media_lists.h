#pragma once
// The lists a media item can be on and the progress it can have: the one table that the
// tray menu's commands and radio marks and the tray tip read. A new list is one row here
// and its entry in the media menu (resources/menus.rc with its id in resources/menu_ids.h).
#include <cstddef>
#include <string>

#include "core/status_colours.h"

// Which of the item's metadata fields a row sets.
enum class MediaField { kFolder, kProgress };

struct MediaListEntry {
  MediaField field;
  const char* value;      // the metadata text ("mediaFolder" or "mediaProgress")
  unsigned command;       // its tray menu command
  const char* tipWords;   // what the tray tip says of it
  StatusColour colour;    // the frame colour of a listed item there (lists only)
  bool endsDownloading;   // what is put there is no longer being downloaded
};

// Each field's rows stand in the order of their entries in the menu's submenu, from its
// top; the command numbers are those entries' (the tray menu's tests hold the two
// together).
inline constexpr MediaListEntry kMediaLists[] = {
    {MediaField::kFolder, "IN_COLLECTION", 185, "Item in collection", kColourBlue, true},
    {MediaField::kFolder, "WISH_LIST_HIGH_PRIORITY", 186, "Item on wish list (high)", kColourAmber, false},
    {MediaField::kFolder, "WISH_LIST_LOW_PRIORITY", 187, "Item on wish list (low)", kColourAmber, false},
    {MediaField::kProgress, "STARTED", 189, "Started", kColourAmber, false},
    {MediaField::kProgress, "COMPLETED", 190, "Completed", kColourAmber, false},
    {MediaField::kProgress, "UNAVAILABLE", 191, "Unavailable", kColourAmber, false},
};

// The row of that field with that value (texts compared whole and case-sensitive); null
// for an unknown or empty text.
inline const MediaListEntry* FindMediaEntry(MediaField field, const std::string& value) {
  for (const MediaListEntry& entry : kMediaLists) {
    if (entry.field == field && value == entry.value) return &entry;
  }
  return nullptr;
}

// The place of a row among the rows of its field, which is its entry's position in the
// submenu.
inline std::size_t MediaEntryPosition(const MediaListEntry& row) {
  std::size_t position = 0;
  for (const MediaListEntry& entry : kMediaLists) {
    if (&entry == &row) break;
    if (entry.field == row.field) ++position;
  }
  return position;
}

// The number of rows of a field.
inline std::size_t MediaEntryCount(MediaField field) {
  std::size_t count = 0;
  for (const MediaListEntry& entry : kMediaLists) count += entry.field == field ? 1 : 0;
  return count;
}

// The row whose menu command that is; null for any other command.
inline const MediaListEntry* FindMediaCommand(unsigned command) {
  for (const MediaListEntry& entry : kMediaLists) {
    if (entry.command == command) return &entry;
  }
  return nullptr;
}
