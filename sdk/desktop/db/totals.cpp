// Totals computed by the database: count, sum of an amount column and the span of another column,
// per group of rows, in one aggregate query whatever the number of rows.
#include <sdk.h>

#include <cstring>
#include <string>

#include "db/connection.h"
#include "db/definition.h"

namespace termsdk::db {
namespace {

// An amount adds its value only when it is 1 to 18 decimal digits (so that it fits 64 bits);
// anything else, an empty or missing value among them, adds nothing.
std::string amountOf(const std::string& column) {
  return "CASE WHEN length(" + column + ") BETWEEN 1 AND 18 AND CAST(" + column +
         " AS TEXT) NOT GLOB '*[^0-9]*' THEN CAST(" + column + " AS INTEGER) ELSE 0 END";
}

void copyText(sqlite3_stmt* stmt, int index, char* out) {
  std::memset(out, 0, SDK_DB_TOTAL_TEXT);
  const unsigned char* text = sqlite3_column_text(stmt, index);
  if (!text) return;
  size_t n = boundedTextLength(reinterpret_cast<const char*>(text), SDK_DB_TOTAL_TEXT - 1);
  std::memcpy(out, text, n);
}

}  // namespace
}  // namespace termsdk::db

using namespace termsdk::db;

extern "C" int sdkDbSumRecords(const char* tableName, const SdkDbCondition* conditions, int count,
                               const SdkDbTotalsQuery* query, SdkDbTotal* out, int room) {
  Filter filter = filterOf(conditions, count);
  if (!tableName || !*tableName || !filter.valid || !query || !query->sumColumn || !*query->sumColumn ||
      room < 0 || (room > 0 && !out))
    return SDK_PARA_ERR;
  std::string groups;
  int groupCount = 0;
  for (const char* column : query->groupColumns) {
    if (!column) break;
    if (!*column) return SDK_PARA_ERR;
    groups += (groupCount++ ? "," : "") + quoteName(column);
  }
  const bool spanned = query->spanColumn && *query->spanColumn;
  std::string sql = "SELECT count(*), SUM(" + amountOf(quoteName(query->sumColumn)) + ")";
  if (spanned) sql += ", MIN(" + quoteName(query->spanColumn) + "), MAX(" + quoteName(query->spanColumn) + ")";
  else sql += ", NULL, NULL";
  for (const char* column : query->groupColumns) {
    if (!column) break;
    sql += ", CAST(" + quoteName(column) + " AS TEXT)";
  }
  sql += " FROM " + quoteName(tableName) + filter.where;
  if (groupCount > 0) sql += " GROUP BY " + groups + " ORDER BY " + groups;

  Connection& c = connection();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.handle) return SDK_ERR;
  Statement stmt = prepare(c, sql);
  if (!stmt) return SDK_ERR;
  bindFilter(stmt.get(), filter, 1);
  int found = 0;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    const int64_t rows = sqlite3_column_int64(stmt.get(), 0);
    if (rows == 0) continue;   // the one answer of an ungrouped query over no rows
    if (found < room) {
      SdkDbTotal& total = out[found];
      std::memset(&total, 0, sizeof total);
      total.rows = rows;
      total.sum = sqlite3_column_int64(stmt.get(), 1);
      copyText(stmt.get(), 2, total.least);
      copyText(stmt.get(), 3, total.greatest);
      for (int i = 0; i < groupCount; ++i) copyText(stmt.get(), 4 + i, total.group[i]);
    }
    ++found;
  }
  if (rc != SQLITE_DONE) {
    // A sum past 64 bits ends the query with an overflow error: no total rather than a wrong one.
    traceError(c, "sum");
    return SDK_ERR;
  }
  return found;
}
