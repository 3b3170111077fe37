#include "reference_service/credential_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace refsvc {
namespace {

void StartSodium() {
  // sodium_init() is safe to call from several threads and more than once.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

}  // namespace

std::string HashId(const std::string& id) {
  StartSodium();
  char hash[crypto_pwhash_STRBYTES] = {};
  if (crypto_pwhash_str(hash, id.data(), id.size(), kIdHashPasses, kIdHashMemoryBytes) != 0) {
    throw std::runtime_error("cannot hash an ID: out of memory");
  }
  return hash;
}

bool VerifyId(const std::string& hash, const std::string& id) {
  StartSodium();
  // crypto_pwhash_str_verify reads a NUL-terminated string of at most STRBYTES.
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(hash.c_str(), id.data(), id.size()) == 0;
}

void SpendOneCheck(const std::string& id) {
  static const std::string kStandIn = HashId("no account has this ID");
  (void)VerifyId(kStandIn, id);
}

}  // namespace refsvc
