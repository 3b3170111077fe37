#pragma once
// Account ids and item ids are bearer tokens: whoever holds one reaches the account's
// lists. The database therefore keeps each only in forms that a copy of the file cannot
// turn back into the token:
// - a key to look it up by (a BLAKE2b hash, as an API key is stored);
// - the account id sealed with a key that only the right sign-in ID gives (the same
//   Argon2id run that checks the ID), so that sign-in can hand it back;
// - each item id sealed to the account's public key, whose secret key only the account
//   id gives, so that items can be added without the account id and read back with it.
// Safe from any thread. Functions throw std::runtime_error when libsodium fails.
#include <string>

namespace refsvc {

// How an ID check ended. kFailed: no answer (libsodium could not allocate the check's
// memory, or the stored record is damaged); it says nothing about the ID.
enum class IdCheck { kMatch, kMismatch, kFailed };

// The key a token is stored and looked up by: 64 hexadecimal digits.
std::string TokenKey(const std::string& token);

struct SealedAccount {
  std::string idHash;           // salt and verifier of the sign-in ID
  std::string sealedAccountId;  // the account id, opened by the right ID only
};

// Cost of one check: 3 passes over 12 MiB of Argon2id.
SealedAccount SealAccount(const std::string& regId, const std::string& accountId);
// Checks `regId` against the record and opens the account id on a match.
IdCheck OpenAccount(const SealedAccount& stored, const std::string& regId, std::string& accountId);
// True for a record of this kind (the older kind has no sealed account id).
bool IsSealedRecord(const std::string& idHash);

// The public key that item ids of the account with this id are sealed to.
std::string ItemPublicKey(const std::string& accountId);
std::string SealItemId(const std::string& itemId, const std::string& publicKey);
// Empty when the sealed text was not sealed to this account's key.
std::string OpenItemId(const std::string& sealedItemId, const std::string& accountId);

}  // namespace refsvc
