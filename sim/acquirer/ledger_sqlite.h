// Small helpers the ledger's files share over SQLite's C interface.
#ifndef ACQUIRER_LEDGER_SQLITE_H
#define ACQUIRER_LEDGER_SQLITE_H

#include <sqlite3.h>

#include <ctime>
#include <string>

#include "second_text.h"

namespace acquirer {

// The time a row was made or settled, as the ledger stores it.
inline std::string nowText() {
  thread_local SecondText now("%Y-%m-%d %H:%M:%S");
  return now.at(std::time(nullptr));
}

inline void bindText(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

inline std::string columnText(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? reinterpret_cast<const char*>(t) : "";
}

// Resets a cached statement on every path.
struct Use {
  sqlite3_stmt* s;
  ~Use() {
    if (s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
};

// Opens a ledger file for a one-off job beside a running host (the report, the cut-over), waiting
// up to 5 s for the host's commits. False, with error set, when it cannot be opened.
inline bool openBeside(const std::string& path, int flags, sqlite3*& db, std::string& error) {
  db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = "cannot open ledger " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    db = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db, 5000);
  return true;
}

}  // namespace acquirer

#endif
