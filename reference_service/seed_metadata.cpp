#include "reference_service/seed_metadata.h"

#include <initializer_list>

#include "reference_service/media_lists.h"

namespace refsvc {

// A key outside the program's, or a value of another type, would be dropped or fail the
// program's reading of the whole record.
std::string MetadataProblem(const nlohmann::json& metadata) {
  if (!metadata.is_object()) return "must be a JSON object";
  static const char* const kTextKeys[] = {"mediaType", "mediaFolder", "mediaProgress", "title",
                                          "author",    "year",        "genre",         "rating"};
  for (const auto& [key, value] : metadata.items()) {
    if (key == "mediaDownloading") {
      if (!value.is_boolean()) return "mediaDownloading must be true or false";
      continue;
    }
    bool known = false;
    for (const char* textKey : kTextKeys) known = known || key == textKey;
    if (!known) return "unknown key \"" + key + "\"";
    if (!value.is_string()) return key + " must be a text";
  }
  // Each state is empty or a value of the table; the message lists the table's values.
  for (const char* key : {"mediaFolder", "mediaProgress"}) {
    const auto found = metadata.find(key);
    if (found == metadata.end() || *found == "" || FindMediaState(key, found->get<std::string>())) continue;
    std::string allowed;
    for (const MediaState& state : kMediaStates) {
      if (std::string(state.key) == key) allowed += std::string(allowed.empty() ? "" : ", ") + state.value;
    }
    return std::string(key) + " must be empty or one of " + allowed;
  }
  return std::string();
}

}  // namespace refsvc
