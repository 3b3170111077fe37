#pragma once
// Thin RAII layer over SQLite: one connection, prepared statements with bound
// parameters. Values from requests only ever reach SQLite through Bind().
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace refsvc {

class SqliteConnection {
 public:
  // Opens (creating if needed) the database file; ":memory:" gives a private one.
  // Throws std::runtime_error on failure.
  explicit SqliteConnection(const std::string& path);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Runs fixed SQL text (schema, transactions); never text built from input.
  void Execute(const char* sql);
  sqlite3* Raw() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class SqliteStatement {
 public:
  SqliteStatement(const SqliteConnection& connection, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters are numbered from 1, as in SQLite.
  SqliteStatement& Bind(int index, std::string_view text);
  SqliteStatement& Bind(int index, std::int64_t value);

  // True while a row is available; false when done. Throws on errors.
  bool Step();
  // Runs a statement that yields no rows.
  void Run();

  std::string Text(int column) const;
  std::int64_t Int(int column) const;
  // Rows changed by the last Run() on this connection.
  int Changes() const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace refsvc
