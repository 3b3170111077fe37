// The database's tables, and the upgrade of a database from the first schema, which
// kept IDs in the clear and every list per account.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "reference_service/credential_hash.h"
#include "reference_service/storage.h"
#include "reference_service/token_seal.h"

namespace refsvc {
namespace {

// The path as one shell word, so that the command in a message can be pasted as it is.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Lists belong to an owner: an account id for an account's own list, '' for the shared
// list that serves every account whose own_* flag is 0.
// Account ids and item ids appear only as their keys and sealed forms (token_seal.h).
constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS settings (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS accounts (
  account_key              TEXT PRIMARY KEY,
  email                    TEXT NOT NULL UNIQUE,
  id_hash                  TEXT NOT NULL,
  sealed_account_id        TEXT,
  item_public_key          TEXT NOT NULL,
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
  item_key       TEXT PRIMARY KEY,
  account_key    TEXT NOT NULL REFERENCES accounts ON DELETE CASCADE ON UPDATE CASCADE,
  sealed_item_id TEXT NOT NULL,
  site_type      TEXT NOT NULL,
  site_name      TEXT NOT NULL,
  site_item_id   TEXT NOT NULL,
  added_utc      INTEGER NOT NULL,
  metadata       TEXT NOT NULL DEFAULT '',
  UNIQUE (account_key, site_name, site_item_id)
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
PRAGMA user_version = 3;
)sql";

// The second schema: IDs hashed, account ids and item ids in the clear.
constexpr int kClearTokenSchemaVersion = 2;
// The second schema's layout, its rewrite still to be done (see below).
constexpr int kClearTokenRewritePendingVersion = 1002;
constexpr int kSchemaVersion = 3;
constexpr int kClearIdSchemaVersion = 1;
// A "rewrite pending" version is kept until the rewrite is done, so that a start stopped
// half way finishes it next time; far above kSchemaVersion, so that no later schema
// takes the number by mistake.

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

// The first schema's IDs are known in the clear during its upgrade, so its accounts get
// records that open their account ids at once; the next step of the upgrade takes them
// from here (the account id only as its key).
constexpr char kSealedPending[] = R"sql(
CREATE TABLE sealed_pending (account_key TEXT PRIMARY KEY, id_hash TEXT NOT NULL, sealed_account_id TEXT NOT NULL);
)sql";

constexpr char kUpgradeFinish[] = R"sql(
DROP TABLE accounts;
ALTER TABLE accounts_new RENAME TO accounts;
)sql";

}  // namespace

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
    found = kClearTokenRewritePendingVersion;
  }
  if (found == kClearTokenSchemaVersion || found == kClearTokenRewritePendingVersion) {
    UpgradeToSealedTokens();
    found = kTokenRewritePendingVersion;
  }
  if (found == kTokenRewritePendingVersion) {
    // secure_delete zeroes only what is deleted from now on; IDs and tokens deleted
    // before the upgrade may still sit in free pages and free space inside pages. Rewriting the
    // file leaves only live content, and the checkpoint moves that from the write-ahead
    // log into the file. The schema below marks the file done only once all of it
    // succeeded.
    CheckpointAll();
    db_.Execute("VACUUM");
    CheckpointAll();
  } else if (found > kSchemaVersion) {
    throw std::runtime_error("the database was made by a newer version of this service");
  }
  db_.Execute(kSchema);
}

void Storage::CheckpointAll() {
  // A checkpoint another connection holds up still "succeeds"; only its first column
  // (1: busy) tells that the log was not moved into the file, so old pages may remain.
  SqliteStatement checkpoint(db_, "PRAGMA wal_checkpoint(TRUNCATE)");
  if (!checkpoint.Step() || checkpoint.Int(0) != 0) {
    throw std::runtime_error("cannot finish the upgrade of the database: another program has it open; stop it and "
                             "start again");
  }
}

void Storage::UpgradeFromClearIds() {
  db_.Execute("PRAGMA foreign_keys = OFF");  // dropping the old accounts must not cascade to items
  db_.Execute("BEGIN IMMEDIATE");
  try {
    db_.Execute(kUpgradeTables);
    struct OldAccount {
      std::int64_t row = 0;
      std::string accountId, email, regId;
    };
    std::vector<OldAccount> old;
    {
      SqliteStatement query(db_, "SELECT rowid, account_id, email, reg_id FROM accounts ORDER BY rowid");
      while (query.Step()) old.push_back(OldAccount{query.Int(0), query.Text(1), query.Text(2), query.Text(3)});
    }
    // Sign-in finds an account by its e-mail address, so each must have its own. The
    // first schema allowed several (one per ID, or differing in letter case); nothing
    // is changed before the operator decides which account takes another address. Rows
    // are named by number: an account id grants access and is never printed.
    std::map<std::string, std::vector<std::int64_t>> owners;  // e-mail -> rows
    for (const OldAccount& account : old) owners[NormalizeEmail(account.email)].push_back(account.row);
    std::string clashes;
    for (const auto& [email, rows] : owners) {
      if (rows.size() < 2) continue;
      clashes += "\n  " + email + ": rows";
      for (const std::int64_t row : rows) clashes += " " + std::to_string(row);
    }
    if (!clashes.empty()) {
      throw std::runtime_error(
          "cannot upgrade the database: these accounts share an e-mail address" + clashes +
          "\nGive all but one of each another address with\n"
          "  quillory-reference-service set-email --db " + ShellQuoted(path_) +
          " --row ROW --email NEW_ADDRESS\n"
          "and start again; every account and its items are kept.");
    }
    db_.Execute(kSealedPending);
    for (const OldAccount& account : old) {
      const SealedAccount record = SealAccount(NormalizeRegId(account.regId), account.accountId);
      SqliteStatement insert(db_, "INSERT INTO accounts_new (account_id, email, id_hash, own_supported_sites, "
                                  "own_browser_descriptions, own_site_rules) VALUES (?1, ?2, ?3, 1, 1, 1)");
      insert.Bind(1, account.accountId).Bind(2, NormalizeEmail(account.email)).Bind(3, record.idHash).Run();
      SqliteStatement(db_, "INSERT INTO sealed_pending (account_key, id_hash, sealed_account_id) VALUES (?1, ?2, ?3)")
          .Bind(1, TokenKey(account.accountId)).Bind(2, record.idHash).Bind(3, record.sealedAccountId).Run();
    }
    db_.Execute(kUpgradeFinish);
    db_.Execute(("PRAGMA user_version = " + std::to_string(kClearTokenRewritePendingVersion)).c_str());
    db_.Execute("COMMIT");
  } catch (...) {
    db_.Execute("ROLLBACK");
    db_.Execute("PRAGMA foreign_keys = ON");
    throw;
  }
  db_.Execute("PRAGMA foreign_keys = ON");
}

}  // namespace refsvc

