#pragma once
// The service's data in one SQLite database: accounts with their per-account lists and
// site rules, items, remote-log entries and installation reports. Every public call
// takes the one connection's lock, so the HTTP worker threads may share one Storage.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "reference_service/sqlite_handle.h"

namespace refsvc {

struct SiteRule {
  std::string siteType;  // "media", "store", "investment" or "profile"
  std::string siteName;
  std::string pattern;   // ECMAScript regex; capture group 1 is the site item id
};

struct Item {
  std::string itemId;
  std::string accountId;
  std::string siteType;
  std::string siteName;
  std::string siteItemId;
  std::int64_t addedUtc = 0;
  std::string metadata;
};

struct SeedItem {
  std::string siteType;
  std::string siteName;
  std::string siteItemId;
  std::optional<std::int64_t> addedUtc;  // insertion time when absent
  std::string metadata;
};

struct SeedAccount {
  std::string accountId;  // a random token when empty
  std::string email;
  std::string regId;
  std::vector<std::string> supportedSites;
  std::vector<std::string> browserDescriptionItems;  // flat, "STOP"-separated
  std::vector<SiteRule> siteRules;
  std::vector<SeedItem> items;
};

struct SeedData {
  std::optional<std::string> currentVersion;
  std::vector<SeedAccount> accounts;
};

struct RemoteLogEntry {
  std::int64_t receivedUtc = 0;
  std::string appName;
  std::string severity;
  std::string message;
  std::string appVersion;
};

struct InstallationReport {
  std::int64_t receivedUtc = 0;
  std::string remoteAddress;
  std::string parametersJson;  // object of the query parameters, first value of each key
};

// How e-mail addresses and IDs are compared: e-mail without regard to letter case,
// IDs upper-cased like the client's ID box does.
std::string NormalizeEmail(std::string email);
std::string NormalizeRegId(std::string regId);

class Storage {
 public:
  // Opens or creates the database and its schema. Throws std::runtime_error.
  explicit Storage(const std::string& path);

  // Loads the seed when the database holds no account yet; false when it was skipped.
  // All or nothing: a failure leaves the database as it was and throws.
  bool ImportSeedIfEmpty(const SeedData& seed, std::int64_t nowUtc);

  std::optional<std::string> Setting(const std::string& key);

  std::optional<std::string> FindAccountId(const std::string& email, const std::string& regId);
  bool AccountExists(const std::string& accountId);
  std::vector<std::string> SupportedSites(const std::string& accountId);
  std::vector<std::string> BrowserDescriptionItems(const std::string& accountId);
  std::vector<SiteRule> SiteRules(const std::string& accountId);

  std::optional<Item> FindItem(const std::string& itemId);
  std::optional<Item> FindItem(const std::string& accountId, const std::string& siteName,
                               const std::string& siteItemId);
  // Adds the item, or gives the id of the account's item with the same site name and
  // site item id (its insertion time stays).
  std::string InsertItem(const std::string& accountId, const std::string& siteType,
                         const std::string& siteName, const std::string& siteItemId,
                         std::int64_t nowUtc);
  bool DeleteItem(const std::string& itemId);
  bool UpdateItemMetadata(const std::string& itemId, const std::string& metadata);
  std::vector<Item> ItemsOf(const std::string& accountId);

  void AddRemoteLogEntry(const RemoteLogEntry& entry);
  std::vector<RemoteLogEntry> RemoteLogEntries();
  void ClearRemoteLog();
  void AddInstallationReport(const InstallationReport& report);
  std::vector<InstallationReport> InstallationReports();

 private:
  void CreateSchema();
  std::string InsertItemLocked(const std::string& accountId, const std::string& siteType,
                               const std::string& siteName, const std::string& siteItemId,
                               std::int64_t addedUtc, const std::string& metadata);
  std::optional<Item> FindItemLocked(const std::string& accountId, const std::string& siteName,
                                     const std::string& siteItemId);

  std::mutex mutex_;
  SqliteConnection db_;
};

}  // namespace refsvc
