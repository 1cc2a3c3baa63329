// The record database. The application describes each table once: a table definition whose
// columns are bound to the fields of one of its records. Reads load a stored row into the bound
// fields; inserts and updates store the bound fields' current values. Rows are kept in insertion
// order. Every insert, update and delete is committed durably before the call returns.
//
// Unlike the other families, this one answers success with SDK_DB_OK (0); failures are negative.
#ifndef PAYTERM_SDK_DB_H
#define PAYTERM_SDK_DB_H

#include "base.h"

SDK_EXTERN_C_BEGIN

#define SDK_DB_OK 0
#define SDK_DB_NOT_FOUND (-10)   // no row matches, or the index lies past the last row

// Column kinds.
#define SDK_DB_TYPE_TEXT 0       // char[capacity], terminator included; stored as text
#define SDK_DB_TYPE_INT 1        // 32-bit integer
#define SDK_DB_TYPE_INT_ALT 3    // 32-bit integer (a second integer kind, stored alike)
#define SDK_DB_TYPE_BYTES 4      // capacity raw bytes; stored as a blob
#define SDK_DB_TYPE_ROW_KEY 5    // 32-bit row key; the database assigns it on insert

#define SDK_DB_MAX_COLUMNS 40    // columns of one definition, end marker not counted
#define SDK_DB_END_COLUMN (-1)   // the column number that ends a definition

typedef struct {
  int number;           // the application's column number; SDK_DB_END_COLUMN ends the list
  const char* name;
  int type;             // SDK_DB_TYPE_*
  int reserved1;        // 0
  int reserved2;        // 0
  void* field;          // the bound field of the application's record
  int capacity;         // bytes of the field (text: terminator included); 0 for integer kinds
} SdkDbColumn;

typedef struct {
  const char* tableName;
  int reserved;         // 0
  // The columns in the order they are stored, ended by a column numbered SDK_DB_END_COLUMN.
  SdkDbColumn columns[SDK_DB_MAX_COLUMNS + 1];
} SdkDbTable;

// Comparison codes of a condition.
#define SDK_DB_EQUAL 0
#define SDK_DB_NOT_BEFORE 5      // stored value >= given value
#define SDK_DB_NOT_AFTER 6       // stored value <= given value

#define SDK_DB_MAX_CONDITIONS 10

typedef struct {
  const char* column;   // the column's name
  int compare;          // SDK_DB_EQUAL, SDK_DB_NOT_BEFORE, SDK_DB_NOT_AFTER
  // values[0] points to the value to compare with: text of at most capacity bytes for the text
  // kind, a 32-bit integer for the integer kinds, capacity bytes for raw bytes. The others are 0.
  const void* values[10];
  int reserved1;        // 0
  int capacity;         // the column's capacity
  int type;             // the column's kind
  int reserved2;        // 0
} SdkDbCondition;

// Opens DataBase.db in the application directory (sdkSysGetCurAppDir), creating the file when it
// is missing; the directory must exist. Opening again closes the earlier connection first.
int sdkDbOpen(void);
// Creates the table when it does not exist yet.
int sdkDbCreateTable(const SdkDbTable* definition);
// 1 when the stored table differs from the definition (so sdkDbUpdateTable is due), 0 when it
// matches, negative on failure. The version is the one the caller is about to record.
int sdkDbCheckUpdate(const char* version, const SdkDbTable* definition);
// Brings the stored table to the definition, keeping every row (and its row key); columns are
// matched by name, new columns start empty, columns the definition lacks are dropped.
int sdkDbUpdateTable(const SdkDbTable* definition);
// Records the schema version text.
int sdkDbUpdateVersion(const char* version);
// The number of rows matching every condition (all rows when count is 0); negative on failure.
int sdkDbGetRecordTotalNum(const char* table, const SdkDbCondition* conditions, int count);
// Loads the row at a 0-based index in insertion order into the bound fields.
int sdkDbGetRecordByIndex(const char* table, int index, const SdkDbTable* definition);
// Loads the first row (insertion order) matching the condition.
int sdkDbSearchRecord(const char* table, const SdkDbCondition* condition,
                      const SdkDbTable* definition);
// Loads the row at a 0-based position among the rows matching every condition.
int sdkDbMultiSearchRecord(const char* table, const SdkDbCondition* conditions, int count,
                           int position, const SdkDbTable* definition);

// Totals computed by the database over the rows matching conditions, one per group of rows that
// hold the same values in the group columns.
#define SDK_DB_MAX_GROUP_COLUMNS 4
#define SDK_DB_TOTAL_TEXT 64     // bytes of a value in a total, terminator included

typedef struct {
  // The rows are totalled per distinct combination of these columns' values; unused entries 0.
  // With none, all matching rows make one group.
  const char* groupColumns[SDK_DB_MAX_GROUP_COLUMNS];
  // A text column of decimal digits (an amount); a value that is not 1 to 18 digits adds 0.
  const char* sumColumn;
  // A column whose least and greatest value (text comparison) each group reports; 0 for none.
  const char* spanColumn;
} SdkDbTotalsQuery;

typedef struct {
  char group[SDK_DB_MAX_GROUP_COLUMNS][SDK_DB_TOTAL_TEXT];  // the group columns' values as text
  int64_t rows;
  int64_t sum;
  char least[SDK_DB_TOTAL_TEXT];      // of the span column ("" without one); values longer than
  char greatest[SDK_DB_TOTAL_TEXT];   // SDK_DB_TOTAL_TEXT - 1 bytes are cut
} SdkDbTotal;

// Fills out with at most room groups, ordered by their values, and returns how many groups there
// are (more than room: ask again with more); 0 when no row matches; negative on failure.
int sdkDbSumRecords(const char* table, const SdkDbCondition* conditions, int count,
                    const SdkDbTotalsQuery* query, SdkDbTotal* out, int room);
// Stores the bound fields as a new row; the row key column receives the key the database gave.
int sdkDbInsertRecord(const SdkDbTable* definition);
// Stores the bound fields into the row whose key is the bound row key; SDK_DB_NOT_FOUND when no
// row has that key.
int sdkDbUpdateRecord(const SdkDbTable* definition);
// Deletes the first row (insertion order) matching the condition.
int sdkDbDeleteOneRecord(const char* table, const SdkDbCondition* condition);
int sdkDbDeleteAllRecords(const char* table);
// Groups the writes between the two calls into one commit: a power cut keeps all of them or none.
// For housekeeping whose rows need not be durable one by one (pruning old rows); every other
// write stays its own durable commit. Batches do not nest: a second begin is refused. When the
// commit fails, end rolls the batch back (none of its writes is kept) and returns SDK_ERR.
int sdkDbBeginBatch(void);
int sdkDbEndBatch(void);

SDK_EXTERN_C_END

#endif
