// The upgrade from the second schema, which kept account ids and item ids in the clear,
// to their keys and sealed forms (token_seal.h).
#include <map>
#include <string>

#include "reference_service/storage.h"
#include "reference_service/token_seal.h"

namespace refsvc {
namespace {

constexpr char kSealedTokenTables[] = R"sql(
CREATE TABLE accounts_sealed (
  account_key              TEXT PRIMARY KEY,
  email                    TEXT NOT NULL UNIQUE,
  id_hash                  TEXT NOT NULL,
  sealed_account_id        TEXT,
  item_public_key          TEXT NOT NULL,
  own_supported_sites      INTEGER NOT NULL DEFAULT 0,
  own_browser_descriptions INTEGER NOT NULL DEFAULT 0,
  own_site_rules           INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE items_sealed (
  item_key       TEXT PRIMARY KEY,
  account_key    TEXT NOT NULL REFERENCES accounts_sealed ON DELETE CASCADE ON UPDATE CASCADE,
  sealed_item_id TEXT NOT NULL,
  site_type      TEXT NOT NULL,
  site_name      TEXT NOT NULL,
  site_item_id   TEXT NOT NULL,
  added_utc      INTEGER NOT NULL,
  metadata       TEXT NOT NULL DEFAULT '',
  UNIQUE (account_key, site_name, site_item_id)
);
)sql";

constexpr char kSealedTokenFinish[] = R"sql(
DROP TABLE items;
DROP TABLE accounts;
ALTER TABLE accounts_sealed RENAME TO accounts;
ALTER TABLE items_sealed RENAME TO items;
)sql";

}  // namespace

void Storage::UpgradeToSealedTokens() {
  db_.Execute("PRAGMA foreign_keys = OFF");  // dropping the old accounts must not cascade to items
  db_.Execute("BEGIN IMMEDIATE");
  try {
    db_.Execute(kSealedTokenTables);
    // Each account's ID hash is of the first kind, which opens no account id: the next
    // sign-in replaces it (see FindAccountId). Until then the account id still works.
    std::map<std::string, std::string> publicKeys;  // account id -> its item key
    {
      SqliteStatement accounts(db_, "SELECT account_id, email, id_hash, own_supported_sites, own_browser_descriptions, "
                                    "own_site_rules FROM accounts");
      while (accounts.Step()) {
        const std::string accountId = accounts.Text(0);
        const std::string publicKey = ItemPublicKey(accountId);
        publicKeys[accountId] = publicKey;
        SqliteStatement(db_, "INSERT INTO accounts_sealed (account_key, email, id_hash, sealed_account_id, "
                             "item_public_key, own_supported_sites, own_browser_descriptions, own_site_rules) "
                             "VALUES (?1, ?2, ?3, NULL, ?4, ?5, ?6, ?7)")
            .Bind(1, TokenKey(accountId)).Bind(2, accounts.Text(1)).Bind(3, accounts.Text(2)).Bind(4, publicKey)
            .Bind(5, accounts.Int(3)).Bind(6, accounts.Int(4)).Bind(7, accounts.Int(5)).Run();
      }
    }
    {
      SqliteStatement items(db_, "SELECT item_id, account_id, site_type, site_name, site_item_id, added_utc, metadata "
                                 "FROM items");
      while (items.Step()) {
        const auto publicKey = publicKeys.find(items.Text(1));
        if (publicKey == publicKeys.end()) continue;  // no account reaches it
        SqliteStatement(db_, "INSERT INTO items_sealed (item_key, account_key, sealed_item_id, site_type, site_name, "
                             "site_item_id, added_utc, metadata) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
            .Bind(1, TokenKey(items.Text(0))).Bind(2, TokenKey(items.Text(1)))
            .Bind(3, SealItemId(items.Text(0), publicKey->second)).Bind(4, items.Text(2)).Bind(5, items.Text(3))
            .Bind(6, items.Text(4)).Bind(7, items.Int(5)).Bind(8, items.Text(6)).Run();
      }
    }
    for (const char* table : {"supported_sites", "browser_description_items", "site_rules"}) {
      for (const auto& [accountId, publicKey] : publicKeys) {
        // table is a fixed name from this file.
        SqliteStatement(db_, (std::string("UPDATE ") + table + " SET owner = ?2 WHERE owner = ?1").c_str())
            .Bind(1, accountId).Bind(2, TokenKey(accountId)).Run();
      }
    }
    bool pending = false;
    {
      SqliteStatement table(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sealed_pending'");
      pending = table.Step();
    }
    if (pending) {
      db_.Execute("UPDATE accounts_sealed SET sealed_account_id = (SELECT sealed_account_id FROM sealed_pending "
                  "WHERE sealed_pending.account_key = accounts_sealed.account_key AND "
                  "sealed_pending.id_hash = accounts_sealed.id_hash)");
      db_.Execute("DROP TABLE sealed_pending");
    }
    db_.Execute(kSealedTokenFinish);
    db_.Execute(("PRAGMA user_version = " + std::to_string(kTokenRewritePendingVersion)).c_str());
    db_.Execute("COMMIT");
  } catch (...) {
    db_.Execute("ROLLBACK");
    db_.Execute("PRAGMA foreign_keys = ON");
    throw;
  }
  db_.Execute("PRAGMA foreign_keys = ON");
}

}  // namespace refsvc
