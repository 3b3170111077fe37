#pragma once
// The kinds of site the service knows, in one table: what it accepts as a site type
// (seeds, site rules, insert_item), the refusals that name them, and the account page's
// tables. A new kind is one row here.
#include <string>

namespace refsvc {

struct SiteType {
  const char* name;         // as the client sends it
  const char* heading;      // the account page's table of such items
  const char* dateHeading;  // that table's column of the time added
};

// Media first: the account page shows media with their list and progress, the others
// as watched items.
inline constexpr SiteType kSiteTypes[] = {
    {"media", "Media", "Added"},
    {"store", "Watched store items", "Watched since"},
    {"investment", "Watched investments", "Watched since"},
    {"profile", "Messaged profiles", "Messaged"},
};
inline constexpr const char* kMediaSiteType = kSiteTypes[0].name;

bool IsSiteType(const std::string& text);

// The names in order, joined by `separator` and the last by `last`:
// SiteTypeNames(", ", " or ") is "media, store, investment or profile".
std::string SiteTypeNames(const char* separator, const char* last);

}  // namespace refsvc
