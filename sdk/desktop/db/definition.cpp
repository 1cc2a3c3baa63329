/*
 * Turns the application's table definitions and conditions into SQL text, and copies values
 * between its bound fields and SQLite statements. columnsOf checks a definition and yields the
 * column list that quoteName, declaredType and columnList render into statements. bindField and
 * loadField then move each column's field into or out of a prepared statement. filterOf checks
 * conditions once and builds both the WHERE text and a cache key; bindFilter binds their values in
 * the same order the WHERE text names them, starting at whatever index the caller's earlier
 * parameters leave free.
 */
#include "db/definition.h"

#include <cstdint>
#include <cstring>
#include <set>

namespace termsdk::db {
namespace {

// The five kinds a column or condition may have; any other value makes the definition or filter
// unusable.
bool knownType(int type) {
  return type == SDK_DB_TYPE_TEXT || type == SDK_DB_TYPE_INT || type == SDK_DB_TYPE_INT_ALT ||
         type == SDK_DB_TYPE_BYTES || type == SDK_DB_TYPE_ROW_KEY;
}

// These kinds are stored, bound and loaded as a 32-bit int, the row key included.
bool isInteger(int type) { return type == SDK_DB_TYPE_INT || type == SDK_DB_TYPE_INT_ALT || type == SDK_DB_TYPE_ROW_KEY; }

// Shortens n bytes so the text does not end inside a multi-byte character.
size_t utf8Cut(const unsigned char* p, size_t n, size_t max) {
  if (n <= max) return n;
  // Steps back while the first byte past the cut is a UTF-8 continuation byte (10xxxxxx), so the
  // cut lands on a lead byte. With max 4 and a three-byte character at bytes 2..4, bytes 4 and 3
  // are continuations and the result is 2. p[max] is read only when n > max, so it lies within the
  // n bytes.
  size_t k = max;
  while (k > 0 && (p[k] & 0xC0) == 0x80) --k;
  return k;
}

}  // namespace

size_t boundedTextLength(const char* p, size_t max) {
  // Searching max + 1 bytes shows whether the text runs past max without reading further; only
  // then does utf8Cut shorten it.
  size_t n = strnlen(p, max + 1);
  return utf8Cut(reinterpret_cast<const unsigned char*>(p), n, max);
}

std::vector<const SdkDbColumn*> columnsOf(const SdkDbTable* definition) {
  std::vector<const SdkDbColumn*> out;
  if (!definition || !definition->tableName || !*definition->tableName) return {};
  std::set<std::string> names;
  int rowKeys = 0;
  // Scans at most SDK_DB_MAX_COLUMNS + 1 entries; a definition with no end marker among them is
  // rejected.
  for (int i = 0; i <= SDK_DB_MAX_COLUMNS; ++i) {
    const SdkDbColumn& col = definition->columns[i];
    // The end marker accepts the list only with at least one column and at most one row key, so a
    // marker in the first entry yields an empty list.
    if (col.number == SDK_DB_END_COLUMN) return rowKeys <= 1 && !out.empty() ? out : std::vector<const SdkDbColumn*>{};
    if (!col.name || !*col.name || !col.field || !knownType(col.type)) return {};
    // Text and byte columns need a positive capacity because it sizes every bind and load of their
    // field; integer columns ignore it.
    if ((col.type == SDK_DB_TYPE_TEXT || col.type == SDK_DB_TYPE_BYTES) && col.capacity <= 0) return {};
    if (!names.insert(col.name).second) return {};
    if (col.type == SDK_DB_TYPE_ROW_KEY) ++rowKeys;
    out.push_back(&col);
  }
  return {};   // no end marker
}

const SdkDbColumn* rowKeyOf(const std::vector<const SdkDbColumn*>& columns) {
  for (const SdkDbColumn* col : columns)
    if (col->type == SDK_DB_TYPE_ROW_KEY) return col;
  return nullptr;
}

std::string quoteName(const char* name) {
  std::string out = "\"";
  for (const char* p = name; *p; ++p) {
    // Doubling an embedded quote keeps it inside the identifier: a"b becomes "a""b".
    if (*p == '"') out += '"';
    out += *p;
  }
  return out + "\"";
}

std::string declaredType(const SdkDbColumn& column) {
  switch (column.type) {
    // In SQLite an INTEGER PRIMARY KEY column is the rowid itself, so an insert that leaves it out
    // gets a fresh rowid.
    case SDK_DB_TYPE_ROW_KEY: return "INTEGER PRIMARY KEY";
    case SDK_DB_TYPE_INT:
    case SDK_DB_TYPE_INT_ALT: return "INTEGER";
    case SDK_DB_TYPE_BYTES: return "BLOB(" + std::to_string(column.capacity) + ")";
    // Only text columns reach this case, since columnsOf rejects every other kind.
    default: return "TEXT(" + std::to_string(column.capacity) + ")";
  }
}

std::string columnList(const std::vector<const SdkDbColumn*>& columns) {
  std::string out;
  for (const SdkDbColumn* col : columns) {
    if (!out.empty()) out += ",";
    out += quoteName(col->name);
  }
  return out;
}

void bindField(sqlite3_stmt* stmt, int index, const SdkDbColumn& column) {
  if (isInteger(column.type)) {
    sqlite3_bind_int(stmt, index, *static_cast<const int32_t*>(column.field));
  } else if (column.type == SDK_DB_TYPE_BYTES) {
    // SQLITE_STATIC means the field is read when the statement steps, so it must stay unchanged
    // until then. A blob always binds its whole capacity.
    sqlite3_bind_blob(stmt, index, column.field, column.capacity, SQLITE_STATIC);
  } else {
    // A field is never read past its capacity, terminated or not.
    const char* text = static_cast<const char*>(column.field);
    // One byte is left for the terminator that loadField writes: a capacity of 17 binds at most 16
    // bytes, cut on a character boundary.
    size_t n = boundedTextLength(text, static_cast<size_t>(column.capacity - 1));
    sqlite3_bind_text(stmt, index, text, static_cast<int>(n), SQLITE_STATIC);
  }
}

void loadField(sqlite3_stmt* stmt, int index, const SdkDbColumn& column) {
  if (isInteger(column.type)) {
    *static_cast<int32_t*>(column.field) = sqlite3_column_int(stmt, index);
    return;
  }
  auto* out = static_cast<unsigned char*>(column.field);
  size_t capacity = static_cast<size_t>(column.capacity);
  // Zeroing first terminates text, zero-pads a shorter blob and leaves a NULL column as all zeros.
  std::memset(out, 0, capacity);
  if (column.type == SDK_DB_TYPE_BYTES) {
    const void* blob = sqlite3_column_blob(stmt, index);
    size_t n = static_cast<size_t>(sqlite3_column_bytes(stmt, index));
    if (blob) std::memcpy(out, blob, n < capacity ? n : capacity);
    return;
  }
  const unsigned char* text = sqlite3_column_text(stmt, index);
  if (!text) return;
  // Cutting to capacity - 1 keeps the field's last byte zero.
  size_t n = utf8Cut(text, static_cast<size_t>(sqlite3_column_bytes(stmt, index)), capacity - 1);
  std::memcpy(out, text, n);
}

Filter filterOf(const SdkDbCondition* conditions, int count) {
  Filter f;
  // No conditions is valid and gives an empty WHERE text and an empty key.
  if (count < 0 || count > SDK_DB_MAX_CONDITIONS || (count > 0 && !conditions)) {
    f.valid = false;
    return f;
  }
  for (int i = 0; i < count; ++i) {
    const SdkDbCondition& c = conditions[i];
    const char* op = c.compare == SDK_DB_EQUAL       ? "="
                     : c.compare == SDK_DB_NOT_BEFORE ? ">="
                     : c.compare == SDK_DB_NOT_AFTER  ? "<="
                                                      : nullptr;
    // Text and byte conditions need a capacity, since it bounds how much of the value is bound.
    bool sized = isInteger(c.type) || c.capacity > 0;
    if (!op || !c.column || !*c.column || !c.values[0] || !knownType(c.type) || !sized) {
      f.valid = false;
      return f;
    }
    // Two conditions give ` WHERE "A" = ? AND "B" >= ?`. Only values[0] of each condition is used.
    f.where += (i == 0 ? " WHERE " : " AND ") + quoteName(c.column) + " " + op + " ?";
    f.conditions.push_back(&c);
  }
  // The cache key: the filter text and the values it binds.
  f.key = f.where;
  for (const SdkDbCondition* c : f.conditions) {
    f.key += '\x1f';
    if (isInteger(c->type)) {
      f.key += std::to_string(*static_cast<const int32_t*>(c->values[0]));
    } else if (c->type == SDK_DB_TYPE_BYTES) {
      // Bytes are appended at full capacity, matching the length bindFilter binds, so equal keys
      // mean equal bound values.
      f.key.append(static_cast<const char*>(c->values[0]), static_cast<size_t>(c->capacity));
    } else {
      const char* text = static_cast<const char*>(c->values[0]);
      f.key.append(text, strnlen(text, static_cast<size_t>(c->capacity)));
    }
  }
  return f;
}

// Binds in the order of filter.conditions, which is the order of the ? marks in filter.where.
int bindFilter(sqlite3_stmt* stmt, const Filter& filter, int first) {
  int index = first;
  for (const SdkDbCondition* c : filter.conditions) {
    if (isInteger(c->type)) {
      sqlite3_bind_int(stmt, index, *static_cast<const int32_t*>(c->values[0]));
    } else if (c->type == SDK_DB_TYPE_BYTES) {
      sqlite3_bind_blob(stmt, index, c->values[0], c->capacity, SQLITE_STATIC);
    } else {
      const char* text = static_cast<const char*>(c->values[0]);
      sqlite3_bind_text(stmt, index, text, static_cast<int>(strnlen(text, static_cast<size_t>(c->capacity))),
                        SQLITE_STATIC);
    }
    ++index;
  }
  return index;
}

}  // namespace termsdk::db
