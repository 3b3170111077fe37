// Accounts: the sign-in check against the stored hash, and the operator's changes.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reference_service/credential_hash.h"
#include "reference_service/random_token.h"
#include "reference_service/storage.h"

namespace refsvc {

std::optional<std::string> Storage::FindAccountId(const std::string& email, const std::string& regId) {
  std::optional<std::pair<std::string, std::string>> account;  // account id, ID hash
  {
    std::lock_guard<std::mutex> lock(mutex_);
    SqliteStatement query(db_, "SELECT account_id, id_hash FROM accounts WHERE email = ?1");
    query.Bind(1, NormalizeEmail(email));
    if (query.Step()) account.emplace(query.Text(0), query.Text(1));
  }
  // The slow check runs without the lock, so that it holds up no other request.
  if (!account) {
    SpendOneCheck(NormalizeRegId(regId));
    return std::nullopt;
  }
  if (!VerifyId(account->second, NormalizeRegId(regId))) return std::nullopt;
  return account->first;
}

bool Storage::AddAccount(const std::string& email, const std::string& regId) {
  const std::string hash = HashId(NormalizeRegId(regId));
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement insert(db_, "INSERT OR IGNORE INTO accounts (account_id, email, id_hash) VALUES (?1, ?2, ?3)");
  insert.Bind(1, NewRandomToken()).Bind(2, NormalizeEmail(email)).Bind(3, hash).Run();
  return insert.Changes() > 0;
}

bool Storage::ResetId(const std::string& email, const std::string& regId) {
  const std::string hash = HashId(NormalizeRegId(regId));
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement update(db_, "UPDATE accounts SET id_hash = ?2 WHERE email = ?1");
  update.Bind(1, NormalizeEmail(email)).Bind(2, hash).Run();
  return update.Changes() > 0;
}

std::vector<AccountSummary> Storage::Accounts() {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(db_, "SELECT email, (SELECT COUNT(*) FROM items WHERE items.account_id = accounts.account_id), "
                             "own_supported_sites, own_browser_descriptions, own_site_rules FROM accounts ORDER BY email");
  std::vector<AccountSummary> accounts;
  while (query.Step()) {
    accounts.push_back(AccountSummary{query.Text(0), query.Int(1), query.Int(2) != 0, query.Int(3) != 0, query.Int(4) != 0});
  }
  return accounts;
}

}  // namespace refsvc
