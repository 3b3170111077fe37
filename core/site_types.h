#pragma once
// The site types the service reports (PageInfo::siteType) and what the program does with
// a page of each: the one table that the tray tip (ui/status_text), the tray menu
// (ui/tray_menu) and the watch cycle (app/watch_cycle) read. A new type that behaves like
// one of these is one row here. A type with no row shows no tip and gets a grey page
// command; the command itself (ui/item_commands) refuses only "not_supported".
#include <cstddef>
#include <iterator>
#include <string>

#include "core/status_colours.h"

struct SiteTypeEntry {
  const char* type;  // the service's text, compared whole and case-sensitive
  // A media item: its lists and progress (core/media_lists.h), the media menu, and the
  // media tip once it is listed.
  bool mediaItem;
  // The tip of a page whose item is not on the user's lists (addedUtc 0).
  const char* tipNotListed;
  StatusColour colourNotListed;
  // The tip of a listed item: this text, the date, "."; null leaves the icon as it is
  // (a listed media item's tip comes from its metadata).
  const char* tipListedOn;
  StatusColour colourListed;
  // The sign of addedUtc is a second fact from the service: the magnitude is the time,
  // a negative value gets colourListedNegative, and the months since show on the icon.
  bool signedTimeWithMonths;
  StatusColour colourListedNegative;
  // The single item command of the page menu, before and after it was used; null: the
  // command is grey ("No Applicable Operation"), as for a media item, which has its menu.
  const char* commandNotListed;
  const char* commandListed;
  // Whether the watch cycle shows a page of this type on the icon.
  bool watchCycleShowsStatus;
};

inline constexpr SiteTypeEntry kSiteTypes[] = {
    {"investment", false, "Quillory - Not watching item.", kColourGreen, "Quillory - Started watching item on ",
     kColourBlue, false, kColourBlue, "Start Watching Item", "Stop Watching Item", true},
    {"store", false, "Quillory - Not watching item.", kColourGreen, "Quillory - Started watching item on ",
     kColourBlue, false, kColourBlue, "Start Watching Item", "Stop Watching Item", true},
    {"media", true, "Quillory - Item is not in list.", kColourGreen, nullptr, kColourGreen, false, kColourGreen,
     nullptr, nullptr, true},
    {"profile", false, "Quillory - Profile has never been messaged.", kColourGreen,
     "Quillory - Profile was messaged on ", kColourRed, true, kColourAmber, "Mark As Sent", "Mark As Unsent", true},
};

// The rows a consumer reads: the table above, or a test's own rows.
struct SiteTypeRows {
  const SiteTypeEntry* first;
  std::size_t count;
  const SiteTypeEntry* begin() const { return first; }
  const SiteTypeEntry* end() const { return first + count; }
};
inline constexpr SiteTypeRows kSiteTypeRows{kSiteTypes, std::size(kSiteTypes)};

// The row of that type; null for "not_supported", an empty or any unknown text.
inline const SiteTypeEntry* FindSiteType(const std::string& type, SiteTypeRows rows = kSiteTypeRows) {
  for (const SiteTypeEntry& entry : rows) {
    if (type == entry.type) return &entry;
  }
  return nullptr;
}
