#include "reference_service/storage.h"

#include <cctype>
#include <stdexcept>

#include "reference_service/random_token.h"

namespace refsvc {
namespace {

// The rows of the list an account sees, in order: its own, or the shared one ('').
// Arguments are fixed names from this file, never input.
std::string ListQuery(const char* columns, const char* table, const char* ownFlag) {
  return std::string("SELECT ") + columns + " FROM " + table + " WHERE owner = (SELECT CASE " + ownFlag +
         " WHEN 1 THEN account_key ELSE '' END FROM accounts WHERE account_key = ?1) ORDER BY position";
}

constexpr char kItemColumns[] =
    "SELECT sealed_item_id, site_type, site_name, site_item_id, added_utc, metadata "
    "FROM items ";

Item ReadItem(const SqliteStatement& row, std::string itemId, std::string accountId) {
  return Item{std::move(itemId), std::move(accountId), row.Text(1), row.Text(2), row.Text(3), row.Int(4), row.Text(5)};
}

std::vector<std::string> TextColumn(const SqliteConnection& db, const char* sql,
                                    const std::string& accountId) {
  SqliteStatement query(db, sql);
  query.Bind(1, TokenKey(accountId));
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

Storage::Storage(const std::string& path) : path_(path), db_(path) { OpenSchema(); }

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

bool Storage::AccountExists(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(db_, "SELECT 1 FROM accounts WHERE account_key = ?1");
  query.Bind(1, TokenKey(accountId));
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
  query.Bind(1, TokenKey(accountId));
  std::vector<SiteRule> rules;
  while (query.Step()) rules.push_back(SiteRule{query.Text(0), query.Text(1), query.Text(2)});
  return rules;
}

std::optional<Item> Storage::FindItem(const std::string& itemId) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(db_, (std::string(kItemColumns) + "WHERE item_key = ?1").c_str());
  query.Bind(1, TokenKey(itemId));
  if (!query.Step()) return std::nullopt;
  return ReadItem(query, itemId, std::string());
}

std::optional<Item> Storage::FindItem(const std::string& accountId, const std::string& siteName,
                                      const std::string& siteItemId) {
  std::lock_guard<std::mutex> lock(mutex_);
  return FindItemLocked(accountId, siteName, siteItemId);
}

std::optional<Item> Storage::FindItemLocked(const std::string& accountId, const std::string& siteName,
                                            const std::string& siteItemId) {
  SqliteStatement query(
      db_, (std::string(kItemColumns) + "WHERE account_key = ?1 AND site_name = ?2 AND site_item_id = ?3")
               .c_str());
  query.Bind(1, TokenKey(accountId)).Bind(2, siteName).Bind(3, siteItemId);
  if (!query.Step()) return std::nullopt;
  return ReadItem(query, OpenItemId(query.Text(0), accountId), accountId);
}

bool Storage::HasItemLocked(const std::string& accountKey, const std::string& siteName,
                            const std::string& siteItemId) {
  SqliteStatement query(db_, "SELECT 1 FROM items WHERE account_key = ?1 AND site_name = ?2 AND site_item_id = ?3");
  query.Bind(1, accountKey).Bind(2, siteName).Bind(3, siteItemId);
  return query.Step();
}

std::string Storage::InsertItem(const std::string& accountId, const std::string& siteType,
                                const std::string& siteName, const std::string& siteItemId,
                                std::int64_t nowUtc) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto existing = FindItemLocked(accountId, siteName, siteItemId)) return existing->itemId;
  const std::string accountKey = TokenKey(accountId);
  SqliteStatement count(db_, "SELECT COUNT(*) FROM items WHERE account_key = ?1");
  count.Bind(1, accountKey);
  if (count.Step() && count.Int(0) >= static_cast<std::int64_t>(maxItemsPerAccount_)) return std::string();
  return InsertItemLocked(accountKey, siteType, siteName, siteItemId, nowUtc, std::string());
}

std::optional<std::string> Storage::AccountKeyOfItem(const std::string& itemId) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(db_, "SELECT account_key FROM items WHERE item_key = ?1");
  query.Bind(1, TokenKey(itemId));
  if (!query.Step()) return std::nullopt;
  return query.Text(0);
}

void Storage::LimitItemsPerAccount(std::size_t items) {
  std::lock_guard<std::mutex> lock(mutex_);
  maxItemsPerAccount_ = items;
}

std::string Storage::InsertItemLocked(const std::string& accountKey, const std::string& siteType,
                               const std::string& siteName, const std::string& siteItemId, std::int64_t addedUtc,
                               const std::string& metadata) {
  std::string publicKey;
  {
    SqliteStatement query(db_, "SELECT item_public_key FROM accounts WHERE account_key = ?1");
    query.Bind(1, accountKey);
    if (!query.Step()) throw std::runtime_error("no account for a new item");
    publicKey = query.Text(0);
  }
  const std::string itemId = NewRandomToken();
  SqliteStatement(db_,
                  "INSERT INTO items (item_key, account_key, sealed_item_id, site_type, site_name, site_item_id, "
                  "added_utc, metadata) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
      .Bind(1, TokenKey(itemId)).Bind(2, accountKey).Bind(3, SealItemId(itemId, publicKey)).Bind(4, siteType)
      .Bind(5, siteName).Bind(6, siteItemId).Bind(7, addedUtc).Bind(8, metadata).Run();
  return itemId;
}

bool Storage::DeleteItem(const std::string& itemId) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement statement(db_, "DELETE FROM items WHERE item_key = ?1");
  statement.Bind(1, TokenKey(itemId)).Run();
  return statement.Changes() > 0;
}

bool Storage::UpdateItemMetadata(const std::string& itemId, const std::string& metadata) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement statement(db_, "UPDATE items SET metadata = ?2 WHERE item_key = ?1");
  statement.Bind(1, TokenKey(itemId)).Bind(2, metadata).Run();
  return statement.Changes() > 0;
}

std::vector<Item> Storage::ItemsOf(const std::string& accountId) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement query(
      db_, (std::string(kItemColumns) + "WHERE account_key = ?1 ORDER BY site_type, added_utc DESC, site_name")
               .c_str());
  query.Bind(1, TokenKey(accountId));
  std::vector<Item> items;
  while (query.Step()) items.push_back(ReadItem(query, OpenItemId(query.Text(0), accountId), accountId));
  return items;
}

void Storage::AddRemoteLogEntry(const RemoteLogEntry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  SqliteStatement(db_,
                  "INSERT INTO remote_log (received_utc, app_name, severity, message, app_version) "
                  "VALUES (?1, ?2, ?3, ?4, ?5)")
      .Bind(1, entry.receivedUtc).Bind(2, entry.appName).Bind(3, entry.severity)
      .Bind(4, entry.message).Bind(5, entry.appVersion).Run();
  SqliteStatement(db_, "DELETE FROM remote_log WHERE entry <= (SELECT MAX(entry) FROM remote_log) - ?1")
      .Bind(1, static_cast<std::int64_t>(keptLogEntries_)).Run();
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
  SqliteStatement(db_, "DELETE FROM installation_reports WHERE report <= (SELECT MAX(report) FROM installation_reports) - ?1")
      .Bind(1, static_cast<std::int64_t>(keptReports_)).Run();
}

void Storage::KeepAtMost(std::size_t remoteLogEntries, std::size_t installationReports) {
  std::lock_guard<std::mutex> lock(mutex_);
  keptLogEntries_ = remoteLogEntries;
  keptReports_ = installationReports;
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
