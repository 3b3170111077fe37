// Merging a checked seed into the database: settings, shared lists, accounts with their
// own lists and items, in one transaction.
#include <stdexcept>
#include <string>
#include <vector>

#include "reference_service/random_token.h"
#include "reference_service/storage.h"
#include "reference_service/token_seal.h"

namespace refsvc {

void Storage::ReplaceTexts(const char* table, const char* column, const std::string& owner,
                          const std::vector<std::string>& values) {
  // table and column are fixed names from this file, never input.
  SqliteStatement(db_, (std::string("DELETE FROM ") + table + " WHERE owner = ?1").c_str()).Bind(1, owner).Run();
  const std::string insert =
      std::string("INSERT INTO ") + table + " (owner, position, " + column + ") VALUES (?1, ?2, ?3)";
  std::int64_t position = 0;
  for (const std::string& value : values) {
    SqliteStatement(db_, insert.c_str()).Bind(1, owner).Bind(2, position++).Bind(3, value).Run();
  }
}

void Storage::ReplaceRules(const std::string& owner, const std::vector<SiteRule>& rules) {
  SqliteStatement(db_, "DELETE FROM site_rules WHERE owner = ?1").Bind(1, owner).Run();
  std::int64_t position = 0;
  for (const SiteRule& rule : rules) {
    SqliteStatement(db_, "INSERT INTO site_rules (owner, position, site_type, site_name, pattern) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)")
        .Bind(1, owner).Bind(2, position++).Bind(3, rule.siteType).Bind(4, rule.siteName).Bind(5, rule.pattern).Run();
  }
}

void Storage::MergeAccount(const SeedAccount& account, const std::string& where, std::int64_t nowUtc,
                           SeedSummary& summary) {
  const std::string email = NormalizeEmail(account.email);
  std::string accountKey;
  {
    SqliteStatement query(db_, "SELECT account_key FROM accounts WHERE email = ?1");
    query.Bind(1, email);
    if (query.Step()) accountKey = query.Text(0);
  }
  const bool isNew = accountKey.empty();
  if (!isNew && !account.accountId.empty() && TokenKey(account.accountId) != accountKey) {
    throw std::runtime_error(where + ".account_id: the stored account of " + email +
                             " has another account id, which it keeps");
  }
  if (isNew) {
    const std::string accountId = account.accountId.empty() ? NewRandomToken() : account.accountId;
    accountKey = TokenKey(accountId);
    SqliteStatement taken(db_, "SELECT 1 FROM accounts WHERE account_key = ?1");
    taken.Bind(1, accountKey);
    if (taken.Step()) throw std::runtime_error(where + ".account_id: another account already has this account id");
    const SealedAccount record = SealAccount(NormalizeRegId(account.regId), accountId);
    SqliteStatement(db_, "INSERT INTO accounts (account_key, email, id_hash, sealed_account_id, item_public_key) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)")
        .Bind(1, accountKey).Bind(2, email).Bind(3, record.idHash).Bind(4, record.sealedAccountId)
        .Bind(5, ItemPublicKey(accountId)).Run();
    ++summary.accountsAdded;
  } else {
    ++summary.accountsUpdated;
  }
  SqliteStatement(db_, "UPDATE accounts SET own_supported_sites = ?2, own_browser_descriptions = ?3, "
                       "own_site_rules = ?4 WHERE account_key = ?1")
      .Bind(1, accountKey)
      .Bind(2, std::int64_t{account.own.supportedSites.has_value()})
      .Bind(3, std::int64_t{account.own.browserDescriptionItems.has_value()})
      .Bind(4, std::int64_t{account.own.siteRules.has_value()})
      .Run();
  ReplaceTexts("supported_sites", "pattern", accountKey, account.own.supportedSites.value_or(std::vector<std::string>()));
  ReplaceTexts("browser_description_items", "item", accountKey,
               account.own.browserDescriptionItems.value_or(std::vector<std::string>()));
  ReplaceRules(accountKey, account.own.siteRules.value_or(std::vector<SiteRule>()));
  for (const SeedItem& item : account.items) {
    if (HasItemLocked(accountKey, item.siteName, item.siteItemId)) continue;
    (void)InsertItemLocked(accountKey, item.siteType, item.siteName, item.siteItemId, item.addedUtc.value_or(nowUtc),
                           item.metadata);
    ++summary.itemsAdded;
  }
}

SeedSummary Storage::MergeSeed(const SeedData& seed, std::int64_t nowUtc) {
  std::lock_guard<std::mutex> lock(mutex_);
  SeedSummary summary;
  db_.Execute("BEGIN IMMEDIATE");
  try {
    // Only a first version: one set since (by set-current-version) outlives restarts
    // with the same seed.
    if (seed.currentVersion) {
      SqliteStatement(db_, "INSERT OR IGNORE INTO settings (key, value) VALUES ('current_version', ?1)")
          .Bind(1, *seed.currentVersion)
          .Run();
    }
    const std::string shared;
    if (seed.shared.supportedSites) ReplaceTexts("supported_sites", "pattern", shared, *seed.shared.supportedSites);
    if (seed.shared.browserDescriptionItems) {
      ReplaceTexts("browser_description_items", "item", shared, *seed.shared.browserDescriptionItems);
    }
    if (seed.shared.siteRules) ReplaceRules(shared, *seed.shared.siteRules);
    for (std::size_t i = 0; i < seed.accounts.size(); ++i) {
      MergeAccount(seed.accounts[i], "accounts[" + std::to_string(i) + "]", nowUtc, summary);
    }
    db_.Execute("COMMIT");
    return summary;
  } catch (...) {
    db_.Execute("ROLLBACK");
    throw;
  }
}

}  // namespace refsvc
