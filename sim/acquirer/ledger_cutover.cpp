// The cut-over: every open hold of a ledger file released in one transaction.
#include "ledger.h"
#include "ledger_sql.h"
#include "ledger_sqlite.h"

namespace acquirer {

bool releaseOpenHolds(const std::string& path, long& released, std::string& error) {
  released = 0;
  sqlite3* db = nullptr;
  if (!openBeside(path, SQLITE_OPEN_READWRITE, db, error)) return false;
  auto exec = [&](const char* sql) {
    char* message = nullptr;
    bool ok = sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return ok;
  };
  auto markReversed = [&] {
    sqlite3_stmt* s = nullptr;
    bool ok = sqlite3_prepare_v2(db, sqlOf(Statement::CutOverMarkReversed), -1, &s, nullptr) == SQLITE_OK && s;
    if (ok) {
      bindText(s, 1, nowText());
      ok = sqlite3_step(s) == SQLITE_DONE;
    }
    if (!ok) error = sqlite3_errmsg(db);
    sqlite3_finalize(s);
    return ok;
  };
  // The release must run before the marking: its subquery sums the rows still open, so marking
  // them reversed first would subtract nothing from held.
  bool ok = exec("BEGIN IMMEDIATE") && exec(sqlOf(Statement::CutOverReleaseHeld)) && markReversed();
  // sqlite3_changes counts the rows of the last statement, the open rows just marked reversed, so
  // released is the number of holds given back.
  if (ok) released = sqlite3_changes(db);
  ok = ok && exec("COMMIT");
  // Any failed step rolls the transaction back, so the file keeps every hold.
  if (!ok) exec("ROLLBACK");
  sqlite3_close(db);
  return ok;
}

}  // namespace acquirer
