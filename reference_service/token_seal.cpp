#include "reference_service/token_seal.h"

#include <sodium.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "reference_service/credential_hash.h"

namespace refsvc {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr char kRecordPrefix[] = "$sealed-v1$";

void StartSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
  std::string text(2 * size + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes, size);
  text.pop_back();
  return text;
}

bool FromHex(const std::string& text, Bytes& bytes) {
  bytes.assign(text.size() / 2, 0);
  std::size_t size = 0;
  if (text.size() % 2 != 0 ||
      sodium_hex2bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, nullptr) != 0 ||
      size != bytes.size()) {
    return false;
  }
  return true;
}

// 64 bytes from the ID: the first half checks it, the second opens the account id.
bool Stretch(const std::string& regId, const unsigned char* salt, unsigned char (&out)[64]) {
  return crypto_pwhash(out, sizeof out, regId.data(), regId.size(), salt, kIdHashPasses, kIdHashMemoryBytes,
                       crypto_pwhash_ALG_ARGON2ID13) == 0;
}

void ItemKeyPair(const std::string& accountId, unsigned char (&publicKey)[crypto_box_PUBLICKEYBYTES],
                 unsigned char (&secretKey)[crypto_box_SECRETKEYBYTES]) {
  static const char kContext[] = "quillory item ids";
  unsigned char seed[crypto_box_SEEDBYTES];
  crypto_generichash(seed, sizeof seed, reinterpret_cast<const unsigned char*>(accountId.data()), accountId.size(),
                     reinterpret_cast<const unsigned char*>(kContext), sizeof kContext - 1);
  crypto_box_seed_keypair(publicKey, secretKey, seed);
  sodium_memzero(seed, sizeof seed);
}

}  // namespace

std::string TokenKey(const std::string& token) {
  StartSodium();
  unsigned char hash[32];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
  return Hex(hash, sizeof hash);
}

SealedAccount SealAccount(const std::string& regId, const std::string& accountId) {
  StartSodium();
  unsigned char salt[crypto_pwhash_SALTBYTES];
  randombytes_buf(salt, sizeof salt);
  unsigned char stretched[64];
  if (!Stretch(regId, salt, stretched)) throw std::runtime_error("cannot hash an ID: out of memory");
  unsigned char nonce[crypto_secretbox_NONCEBYTES];
  randombytes_buf(nonce, sizeof nonce);
  Bytes sealed(sizeof nonce + crypto_secretbox_MACBYTES + accountId.size());
  std::memcpy(sealed.data(), nonce, sizeof nonce);
  crypto_secretbox_easy(sealed.data() + sizeof nonce, reinterpret_cast<const unsigned char*>(accountId.data()),
                        accountId.size(), nonce, stretched + 32);
  SealedAccount record{kRecordPrefix + Hex(salt, sizeof salt) + "$" + Hex(stretched, 32),
                       Hex(sealed.data(), sealed.size())};
  sodium_memzero(stretched, sizeof stretched);
  return record;
}

bool IsSealedRecord(const std::string& idHash) { return idHash.rfind(kRecordPrefix, 0) == 0; }

IdCheck OpenAccount(const SealedAccount& stored, const std::string& regId, std::string& accountId) {
  StartSodium();
  const std::string rest = stored.idHash.substr(std::strlen(kRecordPrefix));
  const std::size_t dollar = rest.find('$');
  Bytes salt;
  Bytes verifier;
  Bytes sealed;
  if (!IsSealedRecord(stored.idHash) || dollar == std::string::npos || !FromHex(rest.substr(0, dollar), salt) ||
      salt.size() != crypto_pwhash_SALTBYTES || !FromHex(rest.substr(dollar + 1), verifier) || verifier.size() != 32 ||
      !FromHex(stored.sealedAccountId, sealed) || sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return IdCheck::kFailed;
  }
  unsigned char stretched[64];
  if (!Stretch(regId, salt.data(), stretched)) return IdCheck::kFailed;
  if (sodium_memcmp(stretched, verifier.data(), 32) != 0) {
    sodium_memzero(stretched, sizeof stretched);
    return IdCheck::kMismatch;
  }
  std::string opened(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  const bool ok = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(opened.data()),
                                             sealed.data() + crypto_secretbox_NONCEBYTES,
                                             sealed.size() - crypto_secretbox_NONCEBYTES, sealed.data(),
                                             stretched + 32) == 0;
  sodium_memzero(stretched, sizeof stretched);
  if (!ok) return IdCheck::kFailed;
  accountId = std::move(opened);
  return IdCheck::kMatch;
}

std::string ItemPublicKey(const std::string& accountId) {
  StartSodium();
  unsigned char publicKey[crypto_box_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_box_SECRETKEYBYTES];
  ItemKeyPair(accountId, publicKey, secretKey);
  sodium_memzero(secretKey, sizeof secretKey);
  return Hex(publicKey, sizeof publicKey);
}

std::string SealItemId(const std::string& itemId, const std::string& publicKey) {
  StartSodium();
  Bytes key;
  if (!FromHex(publicKey, key) || key.size() != crypto_box_PUBLICKEYBYTES) {
    throw std::runtime_error("an account's item key is damaged");
  }
  Bytes sealed(crypto_box_SEALBYTES + itemId.size());
  if (crypto_box_seal(sealed.data(), reinterpret_cast<const unsigned char*>(itemId.data()), itemId.size(),
                      key.data()) != 0) {
    throw std::runtime_error("cannot seal an item id");
  }
  return Hex(sealed.data(), sealed.size());
}

std::string OpenItemId(const std::string& sealedItemId, const std::string& accountId) {
  StartSodium();
  Bytes sealed;
  if (!FromHex(sealedItemId, sealed) || sealed.size() < crypto_box_SEALBYTES) return std::string();
  unsigned char publicKey[crypto_box_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_box_SECRETKEYBYTES];
  ItemKeyPair(accountId, publicKey, secretKey);
  std::string itemId(sealed.size() - crypto_box_SEALBYTES, '\0');
  const bool ok = crypto_box_seal_open(reinterpret_cast<unsigned char*>(itemId.data()), sealed.data(), sealed.size(),
                                       publicKey, secretKey) == 0;
  sodium_memzero(secretKey, sizeof secretKey);
  return ok ? itemId : std::string();
}

}  // namespace refsvc
