// Tables from the application's definitions: creation, comparison with what is stored, migration
// that keeps every row, and the recorded schema version.
#include <sdk.h>

#include <string>
#include <vector>

#include "db/connection.h"
#include "db/database.h"
#include "db/definition.h"

namespace termsdk::db {
namespace {

std::string createSql(const std::string& table, const std::vector<const SdkDbColumn*>& columns) {
  std::string sql = "CREATE TABLE " + table + " (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) sql += ", ";
    sql += quoteName(columns[i]->name) + " " + declaredType(*columns[i]);
  }
  return sql + ")";
}

struct StoredColumn {
  std::string name;
  std::string type;
  bool key;
};

// The stored table's columns in order; empty when the table does not exist.
std::vector<StoredColumn> storedColumns(Connection& c, const char* table) {
  std::vector<StoredColumn> out;
  Statement stmt = prepare(c, "SELECT name, type, pk FROM pragma_table_info(?)");
  if (!stmt) return out;
  sqlite3_bind_text(stmt.get(), 1, table, -1, SQLITE_TRANSIENT);
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    const char* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
    out.push_back({name ? name : "", type ? type : "", sqlite3_column_int(stmt.get(), 2) != 0});
  }
  return out;
}

bool matches(const std::vector<StoredColumn>& stored, const std::vector<const SdkDbColumn*>& columns) {
  if (stored.size() != columns.size()) return false;
  for (size_t i = 0; i < columns.size(); ++i) {
    const SdkDbColumn& col = *columns[i];
    std::string type = declaredType(col);
    bool key = col.type == SDK_DB_TYPE_ROW_KEY;
    if (key) type = "INTEGER";   // the table info reports the key's type without the constraint
    if (stored[i].name != col.name || stored[i].type != type || stored[i].key != key) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> storedColumnNames(const std::string& table) {
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  std::vector<std::string> out;
  for (const StoredColumn& s : storedColumns(c, table.c_str())) out.push_back(s.name);
  return out;
}

}  // namespace termsdk::db

using namespace termsdk::db;

extern "C" int sdkDbCreateTable(const SdkDbTable* definition) {
  auto columns = columnsOf(definition);
  if (columns.empty()) return SDK_PARA_ERR;
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.handle) return SDK_ERR;
  if (!storedColumns(c, definition->tableName).empty()) return SDK_DB_OK;
  return execute(c, createSql(quoteName(definition->tableName), columns)) ? SDK_DB_OK : SDK_ERR;
}

extern "C" int sdkDbCheckUpdate(const char* version, const SdkDbTable* definition) {
  auto columns = columnsOf(definition);
  if (!version || columns.empty()) return SDK_PARA_ERR;
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.handle) return SDK_ERR;
  // The structure decides, whatever version wrote it: a file from any earlier build is brought to
  // the definition, and an unchanged table is left alone when only the version text moved.
  auto stored = storedColumns(c, definition->tableName);
  if (stored.empty()) return SDK_ERR;
  return matches(stored, columns) ? 0 : 1;
}

extern "C" int sdkDbUpdateTable(const SdkDbTable* definition) {
  auto columns = columnsOf(definition);
  if (columns.empty()) return SDK_PARA_ERR;
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.handle || c.readOnly) return SDK_ERR;
  auto stored = storedColumns(c, definition->tableName);
  std::string table = quoteName(definition->tableName);
  if (stored.empty()) return execute(c, createSql(table, columns)) ? SDK_DB_OK : SDK_ERR;
  if (matches(stored, columns)) return SDK_DB_OK;

  // Columns kept: those of the definition the stored table already has, matched by name. The
  // row key comes along, so every row keeps its key and its place in insertion order.
  std::vector<const SdkDbColumn*> kept;
  for (const SdkDbColumn* col : columns)
    for (const StoredColumn& s : stored)
      if (s.name == col->name) kept.push_back(col);
  std::string fresh = quoteName((std::string(definition->tableName) + "__migrating").c_str());
  std::string keptList = columnList(kept);

  dropStatements(c);   // statements compiled against the old table must not survive it
  noteWrite(c);
  bool ok = execute(c, "BEGIN IMMEDIATE") && execute(c, "DROP TABLE IF EXISTS " + fresh) &&
            execute(c, createSql(fresh, columns));
  if (ok && !kept.empty()) {
    ok = execute(c, "INSERT INTO " + fresh + " (" + keptList + ") SELECT " + keptList + " FROM " +
                        table + " ORDER BY rowid");
  }
  ok = ok && execute(c, "DROP TABLE " + table) &&
       execute(c, "ALTER TABLE " + fresh + " RENAME TO " + table) && execute(c, "COMMIT");
  if (!ok) {
    execute(c, "ROLLBACK");
    return SDK_ERR;
  }
  return SDK_DB_OK;
}

extern "C" int sdkDbUpdateVersion(const char* version) {
  if (!version) return SDK_PARA_ERR;
  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.handle || c.readOnly) return SDK_ERR;
  // A pragma takes no parameters; the value is a number we computed, never the caller's text.
  return execute(c, "PRAGMA user_version=" + std::to_string(versionStamp(version))) ? SDK_DB_OK : SDK_ERR;
}
