#include "reference_service/storage.h"

#include <cctype>

#include "reference_service/random_token.h"

namespace refsvc {
namespace {

constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS settings (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS accounts (
  account_id TEXT PRIMARY KEY,
  email      TEXT NOT NULL,
  reg_id     TEXT NOT NULL,
  UNIQUE (email, reg_id)
);
CREATE TABLE IF NOT EXISTS supported_sites (
  account_id TEXT NOT NULL REFERENCES accounts ON DELETE CASCADE,
  position   INTEGER NOT NULL,
  pattern    TEXT NOT NULL,
  PRIMARY KEY (account_id, position)
);
CREATE TABLE IF NOT EXISTS browser_description_items (
  account_id TEXT NOT NULL REFERENCES accounts ON DELETE CASCADE,
  position   INTEGER NOT NULL,
  item       TEXT NOT NULL,
  PRIMARY KEY (account_id, position)
);
CREATE TABLE IF NOT EXISTS site_rules (
  account_id TEXT NOT NULL REFERENCES accounts ON DELETE CASCADE,
  position   INTEGER NOT NULL,
  site_type  TEXT NOT NULL,
  site_name  TEXT NOT NULL,
  pattern    TEXT NOT NULL,
  PRIMARY KEY (account_id, position)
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
PRAGMA user_version = 1;
)sql";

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

Storage::Storage(const std::string& path) : db_(path) { CreateSchema(); }

void Storage::CreateSchema() {
  std::lock_guard<std::mutex> lock(mutex_);
  db_.Execute("PRAGMA journal_mode = WAL");
  db_.Execute(kSchema);
}

bool Storage::ImportSeedIfEmpty(const SeedData& seed, std::int64_t nowUtc) {
  std::lock_guard<std::mutex> lock(mutex_);
  db_.Execute("BEGIN IMMEDIATE");
  try {
    SqliteStatement count(db_, "SELECT COUNT(*) FROM accounts");
    count.Step();
    if (count.Int(0) != 0) {
      db_.Execute("ROLLBACK");
      return false;
    }
    if (seed.currentVersion) {
      SqliteStatement(db_, "INSERT OR REPLACE INTO settings (key, value) VALUES ('current_version', ?1)")
          .Bind(1, *seed.currentVersion)
          .Run();
    }
    for (const SeedAccount& account : seed.accounts) {
      const std::string accountId = account.accountId.empty() ? NewRandomToken() : account.accountId;
      SqliteStatement(db_, "INSERT INTO accounts (account_id, email, reg_id) VALUES (?1, ?2, ?3)")
          .Bind(1, accountId)
          .Bind(2, NormalizeEmail(account.email))
          .Bind(3, NormalizeRegId(account.regId))
          .Run();
      std::int64_t position = 0;
      for (const std::string& pattern : account.supportedSites) {
        SqliteStatement(db_, "INSERT INTO supported_sites (account_id, position, pattern) VALUES (?1, ?2, ?3)")
            .Bind(1, accountId).Bind(2, position++).Bind(3, pattern).Run();
      }
      position = 0;
      for (const std::string& item : account.browserDescriptionItems) {
        SqliteStatement(db_, "INSERT INTO browser_description_items (account_id, position, item) VALUES (?1, ?2, ?3)")
            .Bind(1, accountId).Bind(2, position++).Bind(3, item).Run();
      }
      position = 0;
      for (const SiteRule& rule : account.siteRules) {
        SqliteStatement(db_, "INSERT INTO site_rules (account_id, position, site_type, site_name, pattern) "
                             "VALUES (?1, ?2, ?3, ?4, ?5)")
            .Bind(1, accountId).Bind(2, position++).Bind(3, rule.siteType)
            .Bind(4, rule.siteName).Bind(5, rule.pattern).Run();
      }
      for (const SeedItem& item : account.items) {
        InsertItemLocked(accountId, item.siteType, item.siteName, item.siteItemId,
                         item.addedUtc.value_or(nowUtc), item.metadata);
      }
    }
    db_.Execute("COMMIT");
    return true;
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

std::optional<std::string> Storage::FindAccountId(const std::string& email, const std::string& regId) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(db_, "SELECT account_id FROM accounts WHERE email = ?1 AND reg_id = ?2");
  query.Bind(1, NormalizeEmail(email)).Bind(2, NormalizeRegId(regId));
  if (!query.Step()) return std::nullopt;
  return query.Text(0);
}

bool Storage::AccountExists(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(db_, "SELECT 1 FROM accounts WHERE account_id = ?1");
  query.Bind(1, accountId);
  return query.Step();
}

std::vector<std::string> Storage::SupportedSites(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  return TextColumn(db_, "SELECT pattern FROM supported_sites WHERE account_id = ?1 ORDER BY position",
                    accountId);
}

std::vector<std::string> Storage::BrowserDescriptionItems(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  return TextColumn(db_,
                    "SELECT item FROM browser_description_items WHERE account_id = ?1 ORDER BY position",
                    accountId);
}

std::vector<SiteRule> Storage::SiteRules(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(
      db_, "SELECT site_type, site_name, pattern FROM site_rules WHERE account_id = ?1 ORDER BY position");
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
