#include "reference_service/credential_hash.h"

#include <sodium.h>

#include <cerrno>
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

IdCheck VerifyId(const std::string& hash, const std::string& id) {
  StartSodium();
  // crypto_pwhash_str_verify reads a NUL-terminated string of at most STRBYTES.
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return IdCheck::kFailed;
  // It answers -1 for a wrong ID and for a check that could not run alike; only errno,
  // which it sets to EINVAL for a wrong ID, tells them apart.
  errno = 0;
  if (crypto_pwhash_str_verify(hash.c_str(), id.data(), id.size()) == 0) return IdCheck::kMatch;
  return errno == EINVAL ? IdCheck::kMismatch : IdCheck::kFailed;
}

void SpendOneCheck(const std::string& id) {
  // The same work as checking a stored record of the current kind.
  static const SealedAccount kStandIn = SealAccount("no account has this ID", "none");
  std::string ignored;
  (void)OpenAccount(kStandIn, id, ignored);
}

}  // namespace refsvc
