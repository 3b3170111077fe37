#pragma once
// The check of a seed item's metadata record against what the program reads: its keys,
// their types, and the fixed values of the list and the progress.
#include <string>

#include <nlohmann/json.hpp>

namespace refsvc {

// Why the record cannot be used (not an object, an unknown key, a value of another type
// or outside its set); empty when it can.
std::string MetadataProblem(const nlohmann::json& metadata);

}  // namespace refsvc
