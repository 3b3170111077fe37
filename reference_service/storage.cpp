#include "reference_service/storage.h"

#include <cctype>
#include <stdexcept>
#include <utility>

#include "reference_service/credential_hash.h"
#include "reference_service/random_token.h"

namespace refsvc {
namespace {

// Lists belong to an owner: an account id for an account's own list, '' for the shared
// list that serves every account whose own_* flag is 0.
constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS settings (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS accounts (
  account_id               TEXT PRIMARY KEY,
  email                    TEXT NOT NULL UNIQUE,
  id_hash                  TEXT NOT NULL,
  own_supported_sites      INTEGER NOT NULL DEFAULT 0,
  own_browser_descriptions INTEGER NOT NULL DEFAULT 0,
  own_site_rules           INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS supported_sites (
  owner    TEXT NOT NULL,
  position INTEGER NOT NULL,
  pattern  TEXT NOT NULL,
  PRIMARY KEY (owner, position)
);
CREATE TABLE IF NOT EXISTS browser_description_items (
  owner    TEXT NOT NULL,
  position INTEGER NOT NULL,
  item     TEXT NOT NULL,
  PRIMARY KEY (owner, position)
);
CREATE TABLE IF NOT EXISTS site_rules (
  owner     TEXT NOT NULL,
  position  INTEGER NOT NULL,
  site_type TEXT NOT NULL,
  site_name TEXT NOT NULL,
  pattern   TEXT NOT NULL,
  PRIMARY KEY (owner, position)
);
CREATE TABLE IF NOT EXISTS items (
  item_id      TEXT PRIMARY KEY,
  account_id   TEXT NOT NULL REFERENCES accounts ON DELETE CASCADE,
  site_type    TEXT NOT NULL,
  site_name    TEXT NOT NULL,
  site_item_id TEXT NOT NULL,
  added_utc    INTEGER NOT NULL,
  metadata     TEXT NOT NULL DEFAULT '',
  UNIQUE (account_id, site_name, site_item_id)
);
CREATE TABLE IF NOT EXISTS remote_log (
  entry        INTEGER PRIMARY KEY,
  received_utc INTEGER NOT NULL,
  app_name     TEXT NOT NULL,
  severity     TEXT NOT NULL,
  message      TEXT NOT NULL,
  app_version  TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS installation_reports (
  report         INTEGER PRIMARY KEY,
  received_utc   INTEGER NOT NULL,
  remote_address TEXT NOT NULL,
  parameters     TEXT NOT NULL
);
PRAGMA user_version = 2;
)sql";

constexpr int kSchemaVersion = 2;
constexpr int kClearIdSchemaVersion = 1;

// The first schema kept IDs in the clear and every list per account. Its accounts move
// to the new table with hashed IDs and lists of their own (what they had), following
// SQLite's procedure for changing a table: new table, copy, drop, rename.
constexpr char kUpgradeTables[] = R"sql(
CREATE TABLE accounts_new (
  account_id               TEXT PRIMARY KEY,
  email                    TEXT NOT NULL UNIQUE,
  id_hash                  TEXT NOT NULL,
  own_supported_sites      INTEGER NOT NULL DEFAULT 0,
  own_browser_descriptions INTEGER NOT NULL DEFAULT 0,
  own_site_rules           INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE supported_sites_new (owner TEXT NOT NULL, position INTEGER NOT NULL, pattern TEXT NOT NULL,
                                  PRIMARY KEY (owner, position));
INSERT INTO supported_sites_new SELECT account_id, position, pattern FROM supported_sites;
DROP TABLE supported_sites;
ALTER TABLE supported_sites_new RENAME TO supported_sites;
CREATE TABLE browser_description_items_new (owner TEXT NOT NULL, position INTEGER NOT NULL, item TEXT NOT NULL,
                                            PRIMARY KEY (owner, position));
INSERT INTO browser_description_items_new SELECT account_id, position, item FROM browser_description_items;
DROP TABLE browser_description_items;
ALTER TABLE browser_description_items_new RENAME TO browser_description_items;
CREATE TABLE site_rules_new (owner TEXT NOT NULL, position INTEGER NOT NULL, site_type TEXT NOT NULL,
                             site_name TEXT NOT NULL, pattern TEXT NOT NULL, PRIMARY KEY (owner, position));
INSERT INTO site_rules_new SELECT account_id, position, site_type, site_name, pattern FROM site_rules;
DROP TABLE site_rules;
ALTER TABLE site_rules_new RENAME TO site_rules;
)sql";

constexpr char kUpgradeFinish[] = R"sql(
DROP TABLE accounts;
ALTER TABLE accounts_new RENAME TO accounts;
PRAGMA user_version = 2;
)sql";

// The rows of the list an account sees, in order: its own, or the shared one ('').
// Arguments are fixed names from this file, never input.
std::string ListQuery(const char* columns, const char* table, const char* ownFlag) {
  return std::string("SELECT ") + columns + " FROM " + table + " WHERE owner = (SELECT CASE " + ownFlag +
         " WHEN 1 THEN account_id ELSE '' END FROM accounts WHERE account_id = ?1) ORDER BY position";
}

constexpr char kItemColumns[] =
    "SELECT item_id, account_id, site_type, site_name, site_item_id, added_utc, metadata "
    "FROM items ";

Item ReadItem(const SqliteStatement& row) {
  return Item{row.Text(0), row.Text(1), row.Text(2), row.Text(3),
              row.Text(4), row.Int(5),  row.Text(6)};
}

std::vector<std::string> TextColumn(const SqliteConnection& db, const char* sql,
                                    const std::string& accountId) {
  SqliteStatement query(db, sql);
  query.Bind(1, accountId);
  std::vector<std::string> values;
  while (query.Step()) values.push_back(query.Text(0));
  return values;
}

}  // namespace

std::string NormalizeEmail(std::string email) {
  for (char& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return email;
}

std::string NormalizeRegId(std::string regId) {
  for (char& c : regId) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return regId;
}

Storage::Storage(const std::string& path) : db_(path) { OpenSchema(); }

void Storage::OpenSchema() {
  std::lock_guard<std::mutex> lock(mutex_);
  db_.Execute("PRAGMA journal_mode = WAL");
  // Deleted and overwritten content is zeroed, so that nothing replaced (such as an ID
  // in the clear from before the upgrade) lingers in free space of the file.
  db_.Execute("PRAGMA secure_delete = ON");
  std::int64_t found = 0;
  {
    SqliteStatement version(db_, "PRAGMA user_version");
    version.Step();
    found = version.Int(0);
  }
  if (found == kClearIdSchemaVersion) {
    UpgradeFromClearIds();
    // Moves the upgrade out of the write-ahead log into the file, over the old pages.
    db_.Execute("PRAGMA wal_checkpoint(TRUNCATE)");
  } else if (found > kSchemaVersion) {
    throw std::runtime_error("the database was made by a newer version of this service");
  }
  db_.Execute(kSchema);
}

void Storage::UpgradeFromClearIds() {
  db_.Execute("PRAGMA foreign_keys = OFF");  // dropping the old accounts must not cascade to items
  db_.Execute("BEGIN IMMEDIATE");
  try {
    db_.Execute(kUpgradeTables);
    struct OldAccount {
      std::string accountId, email, regId;
    };
    std::vector<OldAccount> old;
    {
      SqliteStatement query(db_, "SELECT account_id, email, reg_id FROM accounts ORDER BY account_id");
      while (query.Step()) old.push_back(OldAccount{query.Text(0), query.Text(1), query.Text(2)});
    }
    for (const OldAccount& account : old) {
      SqliteStatement insert(db_, "INSERT OR IGNORE INTO accounts_new (account_id, email, id_hash, own_supported_sites, "
                                  "own_browser_descriptions, own_site_rules) VALUES (?1, ?2, ?3, 1, 1, 1)");
      insert.Bind(1, account.accountId).Bind(2, account.email).Bind(3, HashId(account.regId)).Run();
      if (insert.Changes() == 0) {
        throw std::runtime_error("cannot upgrade the database: several accounts have the e-mail address " +
                                 account.email + "; remove all but one and start again");
      }
    }
    db_.Execute(kUpgradeFinish);
    db_.Execute("COMMIT");
  } catch (...) {
    db_.Execute("ROLLBACK");
    db_.Execute("PRAGMA foreign_keys = ON");
    throw;
  }
  db_.Execute("PRAGMA foreign_keys = ON");
}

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
    if (seed.currentVersion) {
      SqliteStatement(db_, "INSERT OR REPLACE INTO settings (key, value) VALUES ('current_version', ?1)")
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

std::optional<std::string> Storage::Setting(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(db_, "SELECT value FROM settings WHERE key = ?1");
  query.Bind(1, key);
  if (!query.Step()) return std::nullopt;
  return query.Text(0);
}

void Storage::SetSetting(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement(db_, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)").Bind(1, key).Bind(2, value).Run();
}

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

bool Storage::AccountExists(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(db_, "SELECT 1 FROM accounts WHERE account_id = ?1");
  query.Bind(1, accountId);
  return query.Step();
}

std::vector<std::string> Storage::SupportedSites(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  return TextColumn(db_, ListQuery("pattern", "supported_sites", "own_supported_sites").c_str(), accountId);
}

std::vector<std::string> Storage::BrowserDescriptionItems(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  return TextColumn(db_, ListQuery("item", "browser_description_items", "own_browser_descriptions").c_str(),
                    accountId);
}

std::vector<SiteRule> Storage::SiteRules(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(
      db_, ListQuery("site_type, site_name, pattern", "site_rules", "own_site_rules").c_str());
  query.Bind(1, accountId);
  std::vector<SiteRule> rules;
  while (query.Step()) rules.push_back(SiteRule{query.Text(0), query.Text(1), query.Text(2)});
  return rules;
}

std::optional<Item> Storage::FindItem(const std::string& itemId) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(db_, (std::string(kItemColumns) + "WHERE item_id = ?1").c_str());
  query.Bind(1, itemId);
  if (!query.Step()) return std::nullopt;
  return ReadItem(query);
}

std::optional<Item> Storage::FindItem(const std::string& accountId, const std::string& siteName,
                                      const std::string& siteItemId) {
  std::lock_guard<std::mutex> lock(mutex_);
  return FindItemLocked(accountId, siteName, siteItemId);
}

std::optional<Item> Storage::FindItemLocked(const std::string& accountId, const std::string& siteName,
                                            const std::string& siteItemId) {
  SqliteStatement query(
      db_, (std::string(kItemColumns) + "WHERE account_id = ?1 AND site_name = ?2 AND site_item_id = ?3")
               .c_str());
  query.Bind(1, accountId).Bind(2, siteName).Bind(3, siteItemId);
  if (!query.Step()) return std::nullopt;
  return ReadItem(query);
}

std::string Storage::InsertItem(const std::string& accountId, const std::string& siteType,
                                const std::string& siteName, const std::string& siteItemId,
                                std::int64_t nowUtc) {
  std::lock_guard<std::mutex> lock(mutex_);
  return InsertItemLocked(accountId, siteType, siteName, siteItemId, nowUtc, std::string());
}

std::string Storage::InsertItemLocked(const std::string& accountId, const std::string& siteType,
                                      const std::string& siteName, const std::string& siteItemId,
                                      std::int64_t addedUtc, const std::string& metadata) {
  if (auto existing = FindItemLocked(accountId, siteName, siteItemId)) return existing->itemId;
  const std::string itemId = NewRandomToken();
  SqliteStatement(db_,
                  "INSERT INTO items (item_id, account_id, site_type, site_name, site_item_id, added_utc, "
                  "metadata) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .Bind(1, itemId).Bind(2, accountId).Bind(3, siteType).Bind(4, siteName)
      .Bind(5, siteItemId).Bind(6, addedUtc).Bind(7, metadata).Run();
  return itemId;
}

bool Storage::DeleteItem(const std::string& itemId) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement statement(db_, "DELETE FROM items WHERE item_id = ?1");
  statement.Bind(1, itemId).Run();
  return statement.Changes() > 0;
}

bool Storage::UpdateItemMetadata(const std::string& itemId, const std::string& metadata) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement statement(db_, "UPDATE items SET metadata = ?2 WHERE item_id = ?1");
  statement.Bind(1, itemId).Bind(2, metadata).Run();
  return statement.Changes() > 0;
}

std::vector<Item> Storage::ItemsOf(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(
      db_, (std::string(kItemColumns) + "WHERE account_id = ?1 ORDER BY site_type, added_utc DESC, site_name")
               .c_str());
  query.Bind(1, accountId);
  std::vector<Item> items;
  while (query.Step()) items.push_back(ReadItem(query));
  return items;
}

void Storage::AddRemoteLogEntry(const RemoteLogEntry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement(db_,
                  "INSERT INTO remote_log (received_utc, app_name, severity, message, app_version) "
                  "VALUES (?1, ?2, ?3, ?4, ?5)")
      .Bind(1, entry.receivedUtc).Bind(2, entry.appName).Bind(3, entry.severity)
      .Bind(4, entry.message).Bind(5, entry.appVersion).Run();
}

std::vector<RemoteLogEntry> Storage::RemoteLogEntries() {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(
      db_, "SELECT received_utc, app_name, severity, message, app_version FROM remote_log ORDER BY entry");
  std::vector<RemoteLogEntry> entries;
  while (query.Step()) {
    entries.push_back(RemoteLogEntry{query.Int(0), query.Text(1), query.Text(2), query.Text(3), query.Text(4)});
  }
  return entries;
}

void Storage::ClearRemoteLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  db_.Execute("DELETE FROM remote_log");
}

void Storage::AddInstallationReport(const InstallationReport& report) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement(db_,
                  "INSERT INTO installation_reports (received_utc, remote_address, parameters) "
                  "VALUES (?1, ?2, ?3)")
      .Bind(1, report.receivedUtc).Bind(2, report.remoteAddress).Bind(3, report.parametersJson).Run();
}

std::vector<InstallationReport> Storage::InstallationReports() {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(
      db_, "SELECT received_utc, remote_address, parameters FROM installation_reports ORDER BY report");
  std::vector<InstallationReport> reports;
  while (query.Step()) reports.push_back(InstallationReport{query.Int(0), query.Text(1), query.Text(2)});
  return reports;
}

}  // namespace refsvc
