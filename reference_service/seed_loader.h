#pragma once
// Reading of seed files: the JSON form that an operator writes (see README.md) turned
// into SeedData, checked before anything reaches the database.
#include <stdexcept>
#include <string>

#include "reference_service/storage.h"

namespace refsvc {

class SeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws SeedError naming the offending place, e.g. "accounts[0].site_rules[1].pattern: ...".
SeedData ParseSeed(const std::string& jsonText);
SeedData LoadSeedFile(const std::string& path);

}  // namespace refsvc
