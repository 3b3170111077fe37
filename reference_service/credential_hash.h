#pragma once
// Sign-in IDs are stored only as salted slow hashes (Argon2id through libsodium), so a
// copy of the database does not give away any account's ID. This file holds the first
// kind of record ("$argon2id$...", crypto_pwhash_str); token_seal.h the current one.
// Safe from any thread.
#include <cstddef>
#include <string>

#include "reference_service/token_seal.h"

namespace refsvc {

// Cost of one hash or check: 3 passes over 12 MiB, about 33 ms of processor time on
// the project's build machines. The parameters travel inside each stored string, so
// hashes made with other parameters still verify.
inline constexpr unsigned long long kIdHashPasses = 3;
inline constexpr std::size_t kIdHashMemoryBytes = 12u << 20;

// The standard "$argon2id$..." string for the ID, with a fresh random salt. Throws
// std::runtime_error when libsodium cannot start or runs out of memory.
std::string HashId(const std::string& id);

// Whether `id` is the ID that `hash` was made from. kFailed when the check itself could
// not run (out of memory) or `hash` is no such string.
IdCheck VerifyId(const std::string& hash, const std::string& id);

// Takes the time of one check and fails it: used when no account matches, so that the
// answer's timing does not tell which e-mail addresses have an account.
void SpendOneCheck(const std::string& id);

}  // namespace refsvc
