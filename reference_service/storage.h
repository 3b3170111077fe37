#pragma once
// The service's data in one SQLite database: accounts (sign-in IDs only as slow hashes,
// account ids and item ids only as keys and sealed forms, see token_seal.h),
// the shared lists and site rules and any account's own, items, remote-log entries and
// installation reports. Every public call takes the one connection's lock (an ID check
// runs outside it), so the HTTP worker threads may share one Storage.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "reference_service/sqlite_handle.h"
#include "reference_service/token_seal.h"

namespace refsvc {

struct SiteRule {
  std::string siteType;  // one of kSiteTypes (site_types.h)
  std::string siteName;
  std::string pattern;   // RE2 regular expression; capture group 1 is the site item id
};

struct Item {
  std::string itemId;
  std::string accountId;  // the one asked with; empty for a look-up by item id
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

// The three lists the client fetches. An absent list is one the seed does not name.
struct SeedLists {
  std::optional<std::vector<std::string>> supportedSites;
  std::optional<std::vector<std::string>> browserDescriptionItems;  // flat, "STOP"-separated
  std::optional<std::vector<SiteRule>> siteRules;
};

struct SeedAccount {
  std::string accountId;  // a random token when empty
  std::string email;
  std::string regId;      // in the clear only until it is stored
  SeedLists own;          // lists of its own; an absent one is the shared list
  std::vector<SeedItem> items;
};

struct SeedData {
  std::optional<std::string> currentVersion;
  SeedLists shared;  // serve every account without a list of its own
  std::vector<SeedAccount> accounts;
};

struct SeedSummary {
  int accountsAdded = 0;
  int accountsUpdated = 0;
  int itemsAdded = 0;
};

// What an operator sees of an account: never its ID or account id.
struct AccountSummary {
  std::string email;
  std::int64_t items = 0;
  bool ownSupportedSites = false;
  bool ownBrowserDescriptions = false;
  bool ownSiteRules = false;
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

// What a client without an account may store: each entry's size (its texts together)
// and how many entries are kept, the oldest going first.
inline constexpr std::size_t kMaxRemoteLogEntryBytes = 4096;
inline constexpr std::size_t kMaxInstallationReportBytes = 2048;
inline constexpr std::size_t kKeptRemoteLogEntries = 10000;
inline constexpr std::size_t kKeptInstallationReports = 10000;

// What one account may store through the service: the texts of an item, and how many
// items. The program's own texts are far below these (a site item id is a page's id, its
// metadata a few short texts; see seed_metadata.h).
inline constexpr std::size_t kMaxSiteNameBytes = 1024;
inline constexpr std::size_t kMaxSiteItemIdBytes = 1024;
inline constexpr std::size_t kMaxMetadataBytes = 4096;
inline constexpr std::size_t kMaxItemsPerAccount = 10000;
// A seed's metadata leaves room for the program's own keys and escapes within the bound.
inline constexpr std::size_t kMaxSeedMetadataBytes = kMaxMetadataBytes - 1024;
// ... and, percent-encoded as the program sends it back in its request's query, leaves
// room for the rest of the request within the service's 8 KiB target.
inline constexpr std::size_t kMaxSeedMetadataEncodedBytes = 6 * 1024;

// How e-mail addresses and IDs are compared: e-mail without regard to letter case,
// IDs upper-cased like the client's ID box does.
std::string NormalizeEmail(std::string email);
std::string NormalizeRegId(std::string regId);

class Storage {
 public:
  // Opens or creates the database and its schema; a database of the first schema (IDs
  // in the clear) is upgraded in place. Throws std::runtime_error.
  explicit Storage(const std::string& path);

  // Merges the seed: its current version is stored when none is; its shared lists
  // replace the stored ones when it names them; an account new by e-mail is added with its ID hashed; an existing
  // account keeps its ID, account id and items, and takes the seed's lists (its own
  // where it names them, else the shared ones); seed items an account lacks are added.
  // All or nothing: a failure (an account id that clashes) leaves the database as it
  // was and throws std::runtime_error naming the seed entry.
  SeedSummary MergeSeed(const SeedData& seed, std::int64_t nowUtc);

  std::optional<std::string> Setting(const std::string& key);
  void SetSetting(const std::string& key, const std::string& value);

  struct AccountCheck {
    IdCheck outcome = IdCheck::kMismatch;
    std::string accountId;  // on a match
  };
  // The account whose e-mail and ID these are. Takes one slow hash check whether or
  // not the e-mail has an account. An account whose record is of the first kind (made
  // before account ids were sealed) gets a new account id here, once, and its items new
  // item ids: the old record cannot give the account id back.
  AccountCheck CheckSignIn(const std::string& email, const std::string& regId);
  // The account id on a match; nullopt for a mismatch and for a check that failed.
  std::optional<std::string> FindAccountId(const std::string& email, const std::string& regId);
  // Adds an account with a random account id and the shared lists; false when the
  // e-mail already has one.
  bool AddAccount(const std::string& email, const std::string& regId);
  // Gives the account a new ID, and with it a new account id and new item ids (the old
  // ID alone could open the old account id); false when the e-mail has no account.
  bool ResetId(const std::string& email, const std::string& regId);
  std::vector<AccountSummary> Accounts();
  bool AccountExists(const std::string& accountId);
  std::vector<std::string> SupportedSites(const std::string& accountId);
  std::vector<std::string> BrowserDescriptionItems(const std::string& accountId);
  std::vector<SiteRule> SiteRules(const std::string& accountId);

  std::optional<Item> FindItem(const std::string& itemId);
  std::optional<Item> FindItem(const std::string& accountId, const std::string& siteName,
                               const std::string& siteItemId);
  // Adds the item, or gives the id of the account's item with the same site name and
  // site item id (its insertion time stays). Empty, and nothing stored, when the account
  // holds its most items already (LimitItemsPerAccount).
  std::string InsertItem(const std::string& accountId, const std::string& siteType,
                         const std::string& siteName, const std::string& siteItemId,
                         std::int64_t nowUtc);
  // The key of the account the item belongs to; nullopt when there is no such item.
  std::optional<std::string> AccountKeyOfItem(const std::string& itemId);
  void LimitItemsPerAccount(std::size_t items);
  bool DeleteItem(const std::string& itemId);
  bool UpdateItemMetadata(const std::string& itemId, const std::string& metadata);
  std::vector<Item> ItemsOf(const std::string& accountId);

  // Each keeps the newest entries only (kKept...; tests lower it).
  void AddRemoteLogEntry(const RemoteLogEntry& entry);
  std::vector<RemoteLogEntry> RemoteLogEntries();
  void ClearRemoteLog();
  void AddInstallationReport(const InstallationReport& report);
  std::vector<InstallationReport> InstallationReports();
  void KeepAtMost(std::size_t remoteLogEntries, std::size_t installationReports);

 private:
  void OpenSchema();
  void UpgradeFromClearIds();
  void UpgradeToSealedTokens();
  // Tokens sealed, the file not yet rewritten: they may still sit in its free space.
  static constexpr int kTokenRewritePendingVersion = 1003;
  // Moves the account (by its key) to `accountId` with its new record; its items get new
  // item ids and its own lists follow it. False when no account has that key (any more).
  bool RenewAccountLocked(const std::string& accountKey, const std::string& accountId, const SealedAccount& record);
  void CheckpointAll();
  void ReplaceTexts(const char* table, const char* column, const std::string& owner,
                    const std::vector<std::string>& values);
  void ReplaceRules(const std::string& owner, const std::vector<SiteRule>& rules);
  void MergeAccount(const SeedAccount& account, const std::string& where, std::int64_t nowUtc,
                    SeedSummary& summary);
  // Gives the new item's id, stored sealed to the account's key: no account id needed.
  std::string InsertItemLocked(const std::string& accountKey, const std::string& siteType, const std::string& siteName,
                        const std::string& siteItemId, std::int64_t addedUtc, const std::string& metadata);
  std::optional<Item> FindItemLocked(const std::string& accountId, const std::string& siteName,
                                     const std::string& siteItemId);
  bool HasItemLocked(const std::string& accountKey, const std::string& siteName, const std::string& siteItemId);

  std::mutex mutex_;
  std::size_t keptLogEntries_ = kKeptRemoteLogEntries;
  std::size_t keptReports_ = kKeptInstallationReports;
  std::size_t maxItemsPerAccount_ = kMaxItemsPerAccount;
  const std::string path_;
  SqliteConnection db_;
};

}  // namespace refsvc
