// Merging a checked seed into the database: settings, shared lists, accounts with their
// own lists and items, in one transaction.
#include <stdexcept>
#include <string>
#include <vector>

#include "reference_service/credential_hash.h"
#include "reference_service/random_token.h"
#include "reference_service/storage.h"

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
  std::string accountId;
  {
    SqliteStatement query(db_, "SELECT account_id FROM accounts WHERE email = ?1");
    query.Bind(1, email);
    if (query.Step()) accountId = query.Text(0);
  }
  const bool isNew = accountId.empty();
  if (!isNew && !account.accountId.empty() && account.accountId != accountId) {
    throw std::runtime_error(where + ".account_id: the stored account of " + email +
                             " has another account id, which it keeps");
  }
  if (isNew) {
    accountId = account.accountId.empty() ? NewRandomToken() : account.accountId;
    SqliteStatement taken(db_, "SELECT 1 FROM accounts WHERE account_id = ?1");
    taken.Bind(1, accountId);
    if (taken.Step()) throw std::runtime_error(where + ".account_id: another account already has this account id");
    SqliteStatement(db_, "INSERT INTO accounts (account_id, email, id_hash) VALUES (?1, ?2, ?3)")
        .Bind(1, accountId).Bind(2, email).Bind(3, HashId(NormalizeRegId(account.regId))).Run();
    ++summary.accountsAdded;
  } else {
    ++summary.accountsUpdated;
  }
  SqliteStatement(db_, "UPDATE accounts SET own_supported_sites = ?2, own_browser_descriptions = ?3, "
                       "own_site_rules = ?4 WHERE account_id = ?1")
      .Bind(1, accountId)
      .Bind(2, std::int64_t{account.own.supportedSites.has_value()})
      .Bind(3, std::int64_t{account.own.browserDescriptionItems.has_value()})
      .Bind(4, std::int64_t{account.own.siteRules.has_value()})
      .Run();
  ReplaceTexts("supported_sites", "pattern", accountId, account.own.supportedSites.value_or(std::vector<std::string>()));
  ReplaceTexts("browser_description_items", "item", accountId,
               account.own.browserDescriptionItems.value_or(std::vector<std::string>()));
  ReplaceRules(accountId, account.own.siteRules.value_or(std::vector<SiteRule>()));
  for (const SeedItem& item : account.items) {
    if (FindItemLocked(accountId, item.siteName, item.siteItemId)) continue;
    InsertItemLocked(accountId, item.siteType, item.siteName, item.siteItemId, item.addedUtc.value_or(nowUtc),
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
