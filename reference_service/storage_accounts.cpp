// Accounts: the sign-in check against the stored record, and the operator's changes.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reference_service/credential_hash.h"
#include "reference_service/random_token.h"
#include "reference_service/storage.h"
#include "reference_service/token_seal.h"

namespace refsvc {

Storage::AccountCheck Storage::CheckSignIn(const std::string& email, const std::string& regId) {
  struct Stored {
    std::string accountKey;
    SealedAccount record;
    bool sealed;
  };
  std::optional<Stored> account;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    SqliteStatement query(db_, "SELECT account_key, id_hash, sealed_account_id, sealed_account_id IS NOT NULL "
                               "FROM accounts WHERE email = ?1");
    query.Bind(1, NormalizeEmail(email));
    if (query.Step()) account = Stored{query.Text(0), SealedAccount{query.Text(1), query.Text(2)}, query.Int(3) != 0};
  }
  const std::string id = NormalizeRegId(regId);
  AccountCheck result;
  // The slow check runs without the lock, so that it holds up no other request.
  if (!account) {
    SpendOneCheck(id);
    return result;
  }
  if (account->sealed) {
    result.outcome = OpenAccount(account->record, id, result.accountId);
    return result;
  }
  result.outcome = VerifyId(account->record.idHash, id);
  if (result.outcome != IdCheck::kMatch) return result;
  // The new record takes a second slow run, outside the lock as well.
  const std::string accountId = NewRandomToken();
  const SealedAccount record = SealAccount(id, accountId);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (RenewAccountLocked(account->accountKey, accountId, record)) {
      result.accountId = accountId;
      return result;
    }
  }
  // A sign-in beside this one renewed the account first: its record opens now.
  return CheckSignIn(email, regId);
}

std::optional<std::string> Storage::FindAccountId(const std::string& email, const std::string& regId) {
  AccountCheck check = CheckSignIn(email, regId);
  if (check.outcome != IdCheck::kMatch) return std::nullopt;
  return std::move(check.accountId);
}

bool Storage::RenewAccountLocked(const std::string& accountKey, const std::string& accountId,
                                 const SealedAccount& record) {
  const std::string newKey = TokenKey(accountId);
  const std::string publicKey = ItemPublicKey(accountId);
  db_.Execute("SAVEPOINT renew_account");
  try {
    // Its items follow through the foreign key's ON UPDATE CASCADE.
    SqliteStatement update(db_, "UPDATE accounts SET account_key = ?2, id_hash = ?3, sealed_account_id = ?4, "
                                "item_public_key = ?5 WHERE account_key = ?1");
    update.Bind(1, accountKey).Bind(2, newKey).Bind(3, record.idHash).Bind(4, record.sealedAccountId)
        .Bind(5, publicKey).Run();
    if (update.Changes() == 0) {
      db_.Execute("RELEASE renew_account");
      return false;
    }
    for (const char* table : {"supported_sites", "browser_description_items", "site_rules"}) {
      // table is a fixed name from this file.
      SqliteStatement(db_, (std::string("UPDATE ") + table + " SET owner = ?2 WHERE owner = ?1").c_str())
          .Bind(1, accountKey).Bind(2, newKey).Run();
    }
    std::vector<std::string> itemKeys;
    {
      SqliteStatement items(db_, "SELECT item_key FROM items WHERE account_key = ?1");
      items.Bind(1, newKey);
      while (items.Step()) itemKeys.push_back(items.Text(0));
    }
    // The old item ids were sealed to the old account id's key, which is gone.
    for (const std::string& itemKey : itemKeys) {
      const std::string itemId = NewRandomToken();
      SqliteStatement(db_, "UPDATE items SET item_key = ?2, sealed_item_id = ?3 WHERE item_key = ?1")
          .Bind(1, itemKey).Bind(2, TokenKey(itemId)).Bind(3, SealItemId(itemId, publicKey)).Run();
    }
    db_.Execute("RELEASE renew_account");
  } catch (...) {
    db_.Execute("ROLLBACK TO renew_account");
    db_.Execute("RELEASE renew_account");
    throw;
  }
  return true;
}

bool Storage::AddAccount(const std::string& email, const std::string& regId) {
  const std::string accountId = NewRandomToken();
  const SealedAccount record = SealAccount(NormalizeRegId(regId), accountId);
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement insert(db_, "INSERT OR IGNORE INTO accounts (account_key, email, id_hash, sealed_account_id, "
                              "item_public_key) VALUES (?1, ?2, ?3, ?4, ?5)");
  insert.Bind(1, TokenKey(accountId)).Bind(2, NormalizeEmail(email)).Bind(3, record.idHash)
      .Bind(4, record.sealedAccountId).Bind(5, ItemPublicKey(accountId)).Run();
  return insert.Changes() > 0;
}

bool Storage::ResetId(const std::string& email, const std::string& regId) {
  const std::string accountId = NewRandomToken();
  const SealedAccount record = SealAccount(NormalizeRegId(regId), accountId);
  std::lock_guard<std::mutex> lock(mutex_);
  std::string accountKey;
  {
    SqliteStatement query(db_, "SELECT account_key FROM accounts WHERE email = ?1");
    query.Bind(1, NormalizeEmail(email));
    if (!query.Step()) return false;
    accountKey = query.Text(0);
  }
  return RenewAccountLocked(accountKey, accountId, record);
}

std::vector<AccountSummary> Storage::Accounts() {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(db_, "SELECT email, (SELECT COUNT(*) FROM items WHERE items.account_key = accounts.account_key), "
                             "own_supported_sites, own_browser_descriptions, own_site_rules FROM accounts ORDER BY email");
  std::vector<AccountSummary> accounts;
  while (query.Step()) {
    accounts.push_back(AccountSummary{query.Text(0), query.Int(1), query.Int(2) != 0, query.Int(3) != 0, query.Int(4) != 0});
  }
  return accounts;
}

}  // namespace refsvc
