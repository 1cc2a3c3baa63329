// Rows: counting, reading by position and by condition, inserting, updating and deleting. Each
// write is a single statement in autocommit mode, so it is committed (durably, see
// connection.cpp) before the call returns.
#include <sdk.h>

#include <string>
#include <vector>

#include "core/faults.h"
#include "db/connection.h"
#include "db/definition.h"

namespace termsdk::db {
namespace {

// Positions below this are read straight with OFFSET; deeper ones through the position cache, so
// walking a long result (a report, a backwards search) costs one scan instead of one per row.
constexpr int kDirectPositions = 16;

int loadByRowid(Connection& c, const std::string& table, int64_t rowid,
                const std::vector<const SdkDbColumn*>& columns) {
  // The table name arrives quoted. Columns are selected in definition order, so result index i
  // loads columns[i].
  Statement stmt = prepare(c, "SELECT " + columnList(columns) + " FROM " + table + " WHERE rowid = ?");
  if (!stmt) return SDK_ERR;
  sqlite3_bind_int64(stmt.get(), 1, rowid);
  int rc = sqlite3_step(stmt.get());
  // A rowid from the cache whose row has since been deleted ends here.
  if (rc == SQLITE_DONE) return SDK_DB_NOT_FOUND;
  if (rc != SQLITE_ROW) {
    traceError(c, "load");
    return SDK_ERR;
  }
  for (size_t i = 0; i < columns.size(); ++i) loadField(stmt.get(), static_cast<int>(i), *columns[i]);
  return SDK_DB_OK;
}

// Loads the row at a 0-based position among the rows passing the filter, insertion order.
int loadAtPosition(Connection& c, const char* tableName, const Filter& filter, int position,
                   const SdkDbTable* definition) {
  // Takes one of three routes. A position below kDirectPositions is read directly with OFFSET. On
  // an unfiltered table that has no valid cache, a position within kDirectPositions of the end is
  // read backwards. Any other position lists every matching rowid once into c.positions and loads
  // by rowid, so later calls with the same table and filter reuse that list.
  auto columns = columnsOf(definition);
  if (!tableName || !*tableName || columns.empty() || !filter.valid || position < 0) return SDK_PARA_ERR;
  if (!c.handle) return SDK_ERR;
  std::string table = quoteName(tableName);
  // The key joins the quoted table with the filter text and its values, so each table, filter and
  // value set has its own list.
  std::string key = table + filter.key;
  PositionCache& cache = c.positions;
  int64_t version = dataVersion(c);
  // The list is reused only while its key, the connection generation and the data version all
  // match; a change to any of them rebuilds it.
  bool cached = cache.key == key && cache.generation == c.generation && cache.dataVersion == version;

  // Near the end of a whole table (the last row, a row just inserted) read backwards instead;
  // counting the rows is cheap where listing them is not.
  int fromEnd = -1;
  if (!cached && position >= kDirectPositions && filter.conditions.empty()) {
    Statement count = prepare(c, "SELECT count(*) FROM " + table);
    if (!count || sqlite3_step(count.get()) != SQLITE_ROW) return SDK_ERR;
    int total = sqlite3_column_int(count.get(), 0);
    if (position >= total) return SDK_DB_NOT_FOUND;
    // With 100 rows, position 90 gives 100 - 1 - 90 = 9 < 16, so it reads OFFSET 9 in descending
    // rowid order. Position 50 gives 49, and the rowid list is built instead.
    if (total - 1 - position < kDirectPositions) fromEnd = total - 1 - position;
  }
  if (!cached && (position < kDirectPositions || fromEnd >= 0)) {
    Statement stmt = prepare(c, "SELECT " + columnList(columns) + " FROM " + table + filter.where +
                                    (fromEnd >= 0 ? " ORDER BY rowid DESC" : " ORDER BY rowid") +
                                    " LIMIT 1 OFFSET ?");
    if (!stmt) return SDK_ERR;
    int next = bindFilter(stmt.get(), filter, 1);
    // The OFFSET marker comes after the filter's markers, at the index bindFilter returns.
    sqlite3_bind_int(stmt.get(), next, fromEnd >= 0 ? fromEnd : position);
    int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) return SDK_DB_NOT_FOUND;
    if (rc != SQLITE_ROW) {
      traceError(c, "search");
      return SDK_ERR;
    }
    for (size_t i = 0; i < columns.size(); ++i) loadField(stmt.get(), static_cast<int>(i), *columns[i]);
    return SDK_DB_OK;
  }
  if (!cached) {
    Statement stmt = prepare(c, "SELECT rowid FROM " + table + filter.where + " ORDER BY rowid");
    if (!stmt) return SDK_ERR;
    bindFilter(stmt.get(), filter, 1);
    // The key, generation and version are set only after a complete scan. A failed scan leaves an
    // empty list that matches no later lookup.
    cache = PositionCache{};
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) cache.rowids.push_back(sqlite3_column_int64(stmt.get(), 0));
    if (rc != SQLITE_DONE) {
      traceError(c, "search");
      cache = PositionCache{};
      return SDK_ERR;
    }
    cache.key = key;
    cache.generation = c.generation;
    cache.dataVersion = version;
  }
  if (static_cast<size_t>(position) >= cache.rowids.size()) return SDK_DB_NOT_FOUND;
  return loadByRowid(c, table, cache.rowids[static_cast<size_t>(position)], columns);
}

// Runs a prepared write and reports how many rows it changed, or -1 when it failed.
int runWrite(Connection& c, Statement& stmt, const char* operation) {
  // A storage fault refuses the write as a full or failing disk does: nothing of it is stored.
  if (faults::writeRefused(faults::Storage::Database)) {
    SdkDebugTrace("DB", "records.cpp", operation, __LINE__, "fault: database write refused (%s)", operation);
    return -1;
  }
  // noteWrite and settleCommits bracket every step, and settleCommits is told whether the step
  // succeeded.
  noteWrite(c);
  if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
    traceError(c, operation);
    settleCommits(c, false);
    return -1;
  }
  // Counts the rows this statement changed, used by update and delete to report a missing row.
  int changed = sqlite3_changes(c.handle);
  settleCommits(c, true);
  return changed;
}

}  // namespace
}  // namespace termsdk::db

using namespace termsdk::db;

extern "C" int sdkDbGetRecordTotalNum(const char* tableName, const SdkDbCondition* conditions, int count) {
  Filter filter = filterOf(conditions, count);
  if (!tableName || !*tableName || !filter.valid) return SDK_PARA_ERR;
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  Statement stmt = prepare(c, "SELECT count(*) FROM " + quoteName(tableName) + filter.where);
  if (!stmt) return SDK_ERR;
  bindFilter(stmt.get(), filter, 1);
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) {
    traceError(c, "count");
    return SDK_ERR;
  }
  // The count is read as an int.
  return sqlite3_column_int(stmt.get(), 0);
}

extern "C" int sdkDbGetRecordByIndex(const char* tableName, int index, const SdkDbTable* definition) {
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  // The index is a 0-based position among all rows in rowid order, which is insertion order.
  return loadAtPosition(c, tableName, filterOf(nullptr, 0), index, definition);
}

extern "C" int sdkDbSearchRecord(const char* tableName, const SdkDbCondition* condition,
                                 const SdkDbTable* definition) {
  if (!condition) return SDK_PARA_ERR;
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  // Loads the first row, in rowid order, that matches the single condition.
  return loadAtPosition(c, tableName, filterOf(condition, 1), 0, definition);
}

extern "C" int sdkDbMultiSearchRecord(const char* tableName, const SdkDbCondition* conditions, int count,
                                      int position, const SdkDbTable* definition) {
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  // The position counts only the rows that pass every condition.
  return loadAtPosition(c, tableName, filterOf(conditions, count), position, definition);
}

extern "C" int sdkDbInsertRecord(const SdkDbTable* definition) {
  auto columns = columnsOf(definition);
  if (columns.empty()) return SDK_PARA_ERR;
  const SdkDbColumn* key = rowKeyOf(columns);
  std::vector<const SdkDbColumn*> values;
  for (const SdkDbColumn* col : columns)
    if (col != key) values.push_back(col);
  std::string table = quoteName(definition->tableName);
  std::string sql = "INSERT INTO " + table;
  if (values.empty()) {
    sql += " DEFAULT VALUES";
  } else {
    sql += " (" + columnList(values) + ") VALUES (?";
    for (size_t i = 1; i < values.size(); ++i) sql += ",?";
    sql += ")";
  }
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  // A read-only connection is refused before anything is prepared.
  if (c.readOnly) return SDK_ERR;
  Statement stmt = prepare(c, sql);
  if (!stmt) return SDK_ERR;
  for (size_t i = 0; i < values.size(); ++i) bindField(stmt.get(), static_cast<int>(i + 1), *values[i]);
  if (runWrite(c, stmt, "insert") < 0) return SDK_ERR;
  // Writes the new rowid back into the key field, narrowed to 32 bits.
  if (key) *static_cast<int32_t*>(key->field) = static_cast<int32_t>(sqlite3_last_insert_rowid(c.handle));
  return SDK_DB_OK;
}

extern "C" int sdkDbUpdateRecord(const SdkDbTable* definition) {
  auto columns = columnsOf(definition);
  const SdkDbColumn* key = rowKeyOf(columns);
  // An update finds its row by the row key's current value, so a definition without a row key is
  // refused.
  if (columns.empty() || !key) return SDK_PARA_ERR;
  std::string sql = "UPDATE " + quoteName(definition->tableName) + " SET ";
  std::vector<const SdkDbColumn*> values;
  for (const SdkDbColumn* col : columns) {
    if (col == key) continue;
    sql += (values.empty() ? "" : ",") + quoteName(col->name) + "=?";
    values.push_back(col);
  }
  // A definition whose only column is the row key has nothing to set.
  if (values.empty()) return SDK_PARA_ERR;
  sql += " WHERE " + quoteName(key->name) + "=?";
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.readOnly) return SDK_ERR;
  Statement stmt = prepare(c, sql);
  if (!stmt) return SDK_ERR;
  for (size_t i = 0; i < values.size(); ++i) bindField(stmt.get(), static_cast<int>(i + 1), *values[i]);
  bindField(stmt.get(), static_cast<int>(values.size() + 1), *key);
  int changed = runWrite(c, stmt, "update");
  if (changed < 0) return SDK_ERR;
  // A key matching no row changes nothing and reports SDK_DB_NOT_FOUND.
  return changed == 0 ? SDK_DB_NOT_FOUND : SDK_DB_OK;
}

extern "C" int sdkDbDeleteOneRecord(const char* tableName, const SdkDbCondition* condition) {
  Filter filter = filterOf(condition, condition ? 1 : 0);
  if (!tableName || !*tableName || !condition || !filter.valid) return SDK_PARA_ERR;
  std::string table = quoteName(tableName);
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.readOnly) return SDK_ERR;
  // The subquery picks only the lowest matching rowid, so at most one row is deleted.
  Statement stmt = prepare(c, "DELETE FROM " + table + " WHERE rowid = (SELECT rowid FROM " + table +
                                  filter.where + " ORDER BY rowid LIMIT 1)");
  if (!stmt) return SDK_ERR;
  bindFilter(stmt.get(), filter, 1);
  int changed = runWrite(c, stmt, "delete");
  if (changed < 0) return SDK_ERR;
  return changed == 0 ? SDK_DB_NOT_FOUND : SDK_DB_OK;
}

extern "C" int sdkDbBeginBatch(void) {
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  // A batch opens only in autocommit mode, so batches do not nest. BEGIN IMMEDIATE takes the write
  // lock at once, and later writes join the transaction until sdkDbEndBatch.
  if (c.readOnly || !c.handle || !sqlite3_get_autocommit(c.handle)) return SDK_ERR;
  return execute(c, "BEGIN IMMEDIATE") ? SDK_DB_OK : SDK_ERR;
}

extern "C" int sdkDbEndBatch(void) {
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  // Being back in autocommit here means no batch is open.
  if (!c.handle || sqlite3_get_autocommit(c.handle)) return SDK_ERR;
  noteWrite(c);
  if (execute(c, "COMMIT")) return SDK_DB_OK;
  // A refused COMMIT (a busy file, a full disk) leaves the transaction open: every later write
  // would join it and none would be committed. Give the batch up instead.
  bool rolledBack = execute(c, "ROLLBACK") || sqlite3_get_autocommit(c.handle);
  SdkDebugTrace("DB", "records.cpp", "sdkDbEndBatch", __LINE__, "COMMIT failed; batch %s",
                rolledBack ? "rolled back" : "could not be rolled back");
  return SDK_ERR;
}

extern "C" int sdkDbDeleteAllRecords(const char* tableName) {
  if (!tableName || !*tableName) return SDK_PARA_ERR;
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.readOnly) return SDK_ERR;
  // Removes every row but keeps the table.
  Statement stmt = prepare(c, "DELETE FROM " + quoteName(tableName));
  if (!stmt) return SDK_ERR;
  return runWrite(c, stmt, "delete all") < 0 ? SDK_ERR : SDK_DB_OK;
}
