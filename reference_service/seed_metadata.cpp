#include "reference_service/seed_metadata.h"

#include <initializer_list>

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
  const auto oneOf = [&metadata](const char* key, std::initializer_list<const char*> allowed) {
    const auto found = metadata.find(key);
    if (found == metadata.end()) return true;
    for (const char* value : allowed) {
      if (*found == value) return true;
    }
    return false;
  };
  if (!oneOf("mediaFolder", {"", "IN_COLLECTION", "WISH_LIST_HIGH_PRIORITY", "WISH_LIST_LOW_PRIORITY"})) {
    return "mediaFolder must be empty, IN_COLLECTION, WISH_LIST_HIGH_PRIORITY or WISH_LIST_LOW_PRIORITY";
  }
  if (!oneOf("mediaProgress", {"", "STARTED", "COMPLETED", "UNAVAILABLE"})) {
    return "mediaProgress must be empty, STARTED, COMPLETED or UNAVAILABLE";
  }
  return std::string();
}

}  // namespace refsvc
