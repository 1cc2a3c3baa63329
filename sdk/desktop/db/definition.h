// Table definitions and conditions of the application turned into SQL: checked, quoted, bound and
// loaded. Values only ever travel as bound parameters; names are quoted identifiers.
#ifndef TERMSDK_DB_DEFINITION_H
#define TERMSDK_DB_DEFINITION_H

#include <sdk/db.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace termsdk::db {

// The columns of a definition up to its end marker, or empty when the definition is unusable
// (no name, a column without a name, field or capacity, an unknown kind, a repeated name, more
// than one row key, no end marker within SDK_DB_MAX_COLUMNS).
std::vector<const SdkDbColumn*> columnsOf(const SdkDbTable* definition);
// The row key column of the list, or nullptr.
const SdkDbColumn* rowKeyOf(const std::vector<const SdkDbColumn*>& columns);

// "name" with embedded quotes doubled.
std::string quoteName(const char* name);
// The declared SQL type of a column: "INTEGER PRIMARY KEY", "INTEGER", "TEXT(17)", "BLOB(4)".
std::string declaredType(const SdkDbColumn& column);
// "\"A\",\"B\",..." for the columns.
std::string columnList(const std::vector<const SdkDbColumn*>& columns);

// Binds the bound field's current value as parameter index (1-based).
void bindField(sqlite3_stmt* stmt, int index, const SdkDbColumn& column);
// Loads result column index (0-based) into the bound field, cut to its capacity.
void loadField(sqlite3_stmt* stmt, int index, const SdkDbColumn& column);

// A checked set of conditions: the WHERE text (empty with none) and how to bind its values.
struct Filter {
  bool valid = true;
  std::string where;   // " WHERE \"A\" = ? AND ..." or ""
  std::string key;     // the filter and its values, for the position cache
  std::vector<const SdkDbCondition*> conditions;
};
Filter filterOf(const SdkDbCondition* conditions, int count);
// Binds the filter's values from parameter index first (1-based); returns the next free index.
int bindFilter(sqlite3_stmt* stmt, const Filter& filter, int first);

// The length of the text at p, at most max bytes, shortened so it does not end inside a UTF-8
// character.
size_t boundedTextLength(const char* p, size_t max);

}  // namespace termsdk::db

#endif
