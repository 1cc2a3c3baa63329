// The one SQLite connection of the record database, its prepared statements and the cached
// positions of the last query. Private to sdk/desktop/db.
#ifndef TERMSDK_DB_CONNECTION_H
#define TERMSDK_DB_CONNECTION_H

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace termsdk::db {

// A prepared statement borrowed from the cache; resets itself (ending its read) when dropped,
// so no statement ever keeps a read open across calls and every write commits at once.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  ~Statement() {
    if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

// Rows of the last position query (table, filter and values), by position; valid only while
// nothing has been written since it was taken.
struct PositionCache {
  std::string key;
  uint64_t generation = 0;
  int64_t dataVersion = -1;
  std::vector<int64_t> rowids;
};

struct Connection {
  std::mutex mutex;
  sqlite3* handle = nullptr;
  bool readOnly = false;
  std::map<std::string, sqlite3_stmt*> statements;
  uint64_t generation = 1;   // moves on every write through this connection
  PositionCache positions;
  int commitsPending = 0;    // commits SQLite began in the statement now running
};

// The connection; callers hold its mutex for the whole operation.
Connection& connection();

// A cached prepared statement for the SQL text, or an empty one (traced) when it fails.
Statement prepare(Connection& c, const std::string& sql);
// Runs SQL text without results (schema changes, transaction control). true on success.
bool execute(Connection& c, const std::string& sql);
// PRAGMA data_version: changes when another connection commits.
int64_t dataVersion(Connection& c);
// Marks that the stored rows changed, so cached positions are stale.
inline void noteWrite(Connection& c) { ++c.generation; }
// After every statement that may write: the commits it made are on disk once it succeeded, and
// each is one event of the commit countdown fault (the power cut at the Nth commit).
void settleCommits(Connection& c, bool succeeded);
// Drops every cached statement (before a schema change or a close).
void dropStatements(Connection& c);

// Traces an SQLite failure with the operation's name.
void traceError(Connection& c, const char* operation, const std::string& detail = "");

}  // namespace termsdk::db

#endif
