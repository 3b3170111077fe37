#pragma once
// Reading of seed files: the JSON form that an operator writes (see README.md) turned
// into SeedData, checked before anything reaches the database.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "reference_service/storage.h"

namespace refsvc {

class SeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Item times the client can read: 32-bit seconds since 1970, 0 meaning "not listed".
inline constexpr std::int64_t kMinAddedUtc = 1;
inline constexpr std::int64_t kMaxAddedUtc = 2147483647;

// Checks the whole seed: types, site types, rules that compile with a capture group,
// metadata records as the client reads them, times, and e-mail addresses and account
// ids that each name one account.
// Throws SeedError naming the offending place, e.g. "accounts[0].site_rules[1].pattern: ...".
SeedData ParseSeed(const std::string& jsonText);
SeedData LoadSeedFile(const std::string& path);

}  // namespace refsvc
