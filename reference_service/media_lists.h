#pragma once
// The media lists and progress states the service knows, with the account page's label
// of each: the seed check and the account page read this one table. The service defines
// these values for its clients, so it keeps its own table rather than the program's.
#include <string>

namespace refsvc {

struct MediaState {
  const char* key;    // the metadata key: "mediaFolder" or "mediaProgress"
  const char* value;
  const char* label;  // as the account page shows it
};

inline constexpr MediaState kMediaStates[] = {
    {"mediaFolder", "IN_COLLECTION", "In collection"},
    {"mediaFolder", "WISH_LIST_HIGH_PRIORITY", "Wish list (high priority)"},
    {"mediaFolder", "WISH_LIST_LOW_PRIORITY", "Wish list (low priority)"},
    {"mediaProgress", "STARTED", "Started"},
    {"mediaProgress", "COMPLETED", "Completed"},
    {"mediaProgress", "UNAVAILABLE", "Unavailable"},
};

// The row of that key and value; null for any other (the empty value included).
inline const MediaState* FindMediaState(const std::string& key, const std::string& value) {
  for (const MediaState& state : kMediaStates) {
    if (key == state.key && value == state.value) return &state;
  }
  return nullptr;
}

}  // namespace refsvc
