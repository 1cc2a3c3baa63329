// Opening the database and the queries on Transaction_T. Every read loads the row into
// currentTransaction.
#include <cstdio>
#include <cstring>
#include <string>

#include "storage/card_at_rest.h"
#include "storage/database.h"
#include "trace/trace.h"

namespace {

// Keeps at most length characters, stopping at the first NUL. A null text or a length of 0 or less
// gives an empty value, which pads to all zeros. Longer text is not shortened; for example, "123"
// with width 6 becomes "000123".
std::string padLeftZeros(const char* text, int length, size_t width) {
  std::string value = text && length > 0 ? std::string(text, strnlen(text, static_cast<size_t>(length))) : "";
  if (value.size() < width) value.insert(0, width - value.size(), '0');
  return value;
}

// Loads the first row whose column equals the value.
int findBy(int column, const std::string& value) {
  // The condition points into the caller's string, so that string must outlive the search.
  DbCondition want{column, SDK_DB_EQUAL, value.c_str()};
  SdkDbCondition condition;
  if (buildDbConditions(&transactionTableDef, &want, 1, &condition) != 0) return -1;
  return sdkDbSearchRecord(TRANSACTION_TABLE, &condition, &transactionTableDef);
}

// Column 1 is the row key. The id is passed by address because integer columns take a 32-bit
// integer value.
int deleteById(int32_t id) {
  DbCondition want{1, SDK_DB_EQUAL, &id};
  SdkDbCondition condition;
  if (buildDbConditions(&transactionTableDef, &want, 1, &condition) != 0) return -1;
  return sdkDbDeleteOneRecord(TRANSACTION_TABLE, &condition);
}

// Loads row index into currentTransaction and deletes it.
int deleteAt(int index) {
  // The row is loaded first so that deleteTransaction has its ID.
  if (sdkDbGetRecordByIndex(TRANSACTION_TABLE, index, &transactionTableDef) != SDK_DB_OK) {
    TRACE("sdkDbGetRecordByIndex Failed\r\n");
    return -1;
  }
  if (deleteTransaction(&currentTransaction) != 1) {
    TRACE("deleteTransaction Failed\r\n");
    return -1;
  }
  return 1;
}

// Set by loadDb: whether it could open the database and make its tables.
bool databaseUsable = false;

}  // namespace

// Stays false until loadDb has run.
bool isDatabaseUsable() { return databaseUsable; }

int loadDb(int newDb) {
  char dir[256] = {0};
  sdkSysGetCurAppDir(dir);
  TRACE("AppDir[%s]\r\n", dir);
  char command[300];
  int result = 11;
  // When newDb is not 0, DataBase.db in the app directory is removed before the database is
  // opened.
  if (newDb != 0) {
    std::snprintf(command, sizeof command, "rm %sDataBase.db", dir);
    sdkSysCmd(command, &result);
    TRACE("[%s] result[%d]\r\n", command, result);
  }
  int opened = sdkDbOpen();
  // When the first open fails, the app directory is created and the open is tried once more; only
  // the second result decides whether the database is usable.
  if (opened != SDK_DB_OK) {
    TRACE("sdkDbOpen failed[%d]\r\n", opened);
    std::snprintf(command, sizeof command, "mkdir %s", dir);
    result = 11;
    sdkSysCmd(command, &result);
    opened = sdkDbOpen();
    TRACE("[%s] result[%d] sdkDbOpen[%d]\r\n", command, result, opened);
  }
  bool tablesReady = true;
  int created = SDK_DB_OK;
  // All three tables are created even after one fails. created ends up holding the Config_T
  // result, which loadDb returns, while tablesReady records whether every table was made.
  for (const SdkDbTable* table : {&transactionTableDef, &turnRowTableDef, &configTableDef}) {
    created = sdkDbCreateTable(table);
    TRACE("sdkDbCreateTable[%s][%d]\r\n", table->tableName, created);
    tablesReady = tablesReady && created == SDK_DB_OK;
  }
  databaseUsable = opened == SDK_DB_OK && tablesReady;
  if (!databaseUsable) TRACE("the database cannot be used: open[%d] tables[%d]\r\n", opened, tablesReady ? 1 : 0);
  // The schema check runs whether or not the database is usable. Transaction_T is brought to its
  // definition only when the check returns 1, and the version is then recorded in every case.
  if (sdkDbCheckUpdate(DB_SCHEMA_VERSION, &transactionTableDef) == 1) {
    int updated = sdkDbUpdateTable(&transactionTableDef);
    TRACE("sdkDbUpdateTable[%s][%d]\r\n", TRANSACTION_TABLE, updated);
  }
  sdkDbUpdateVersion(DB_SCHEMA_VERSION);
  // Runs on every load once the tables exist; its count of masked rows is not used.
  maskFinishedRows();
  return created;
}

int insertTransaction() {
  // Declared first so that the card is masked during the write and the whole number is put back at
  // scope end, after the read-back below.
  CardMaskedWhileStored atRest(currentTransaction);
  int result = sdkDbInsertRecord(&transactionTableDef);
  if (result == SDK_DB_OK) {
    // Read the row back: its ID is the key the database gave it. Without that key every later
    // status step would update no row, so a read-back that fails or finds another row fails the
    // insert.
    const TransactionRecord inserted = currentTransaction;
    // The new row is taken to be the last one by index; for example, a count of 5 reads index 4.
    // The read-back must give a positive ID with the same StanNo and Status as the record written.
    int count = sdkDbGetRecordTotalNum(TRANSACTION_TABLE, nullptr, 0);
    int readBack = count > 0 ? sdkDbGetRecordByIndex(TRANSACTION_TABLE, count - 1, &transactionTableDef) : -1;
    bool same = readBack == SDK_DB_OK && currentTransaction.ID > 0 &&
                std::strcmp(currentTransaction.StanNo, inserted.StanNo) == 0 &&
                currentTransaction.Status == inserted.Status;
    if (!same) {
      TRACE("insertTransaction: read-back of the new row failed (count[%d] result[%d] ID[%d])\r\n", count, readBack,
            currentTransaction.ID);
      // The record goes back to the values written, with ID 0, so it names no row rather than the
      // row that was read back.
      currentTransaction = inserted;
      currentTransaction.ID = 0;
      result = -1;
    }
  }
  TRACE("sdkDbInsertRecord[%d]::%s\r\n", result, transactionText(currentTransaction).c_str());
  return result;
}

int updateTransaction() {
  // Only a final row is written with its card number masked; the guard restores the whole number
  // after the write.
  CardMaskedWhileStored atRest(currentTransaction);
  int result = sdkDbUpdateRecord(&transactionTableDef);
  TRACE("sdkDbUpdateRecord[%d]::%s\r\n", result, transactionText(currentTransaction).c_str());
  return result;
}

int findTransactionByRrn(const char* rrn, int length) {
  std::string value = padLeftZeros(rrn, length, 12);
  // 13 is the RRN column and 11 below is StanNo; for example, RRN "4567" is searched as
  // "000000004567".
  int result = findBy(13, value);
  TRACE("findTransactionByRrn[%s]result[%d]::%s\r\n", value.c_str(), result,
                transactionText(currentTransaction).c_str());
  return result;
}

int findTransactionByStan(const char* stan, int length) {
  std::string value = padLeftZeros(stan, length, 6);
  int result = findBy(11, value);
  TRACE("findTransactionByStan[%s]result[%d]::%s\r\n", value.c_str(), result,
                transactionText(currentTransaction).c_str());
  return result;
}

int getLastTransaction() {
  int count = getTransactionCount();
  if (count < 0) return -1;
  // With no rows this asks for index -1, which the SDK refuses.
  int result = sdkDbGetRecordByIndex(TRANSACTION_TABLE, count - 1, &transactionTableDef);
  TRACE("getLastTransaction::index[%d]result[%d]::%s\r\n", count - 1, result,
                transactionText(currentTransaction).c_str());
  return result;
}

int readLastSucceedTransactionRecord() {
  // Cleared first, so that a failed count or an empty table leaves the record zeroed. The scan
  // runs from the newest row down, each read replacing the record, so after a -1 it holds the last
  // row read.
  std::memset(&currentTransaction, 0, sizeof currentTransaction);
  int count = getTransactionCount();
  for (int i = count - 1; i >= 0; --i) {
    if (sdkDbGetRecordByIndex(TRANSACTION_TABLE, i, &transactionTableDef) != SDK_DB_OK) {
      TRACE("readLastTransactionRecord FAILED\r\n");
      return -1;
    }
    if (currentTransaction.Status == TS_REQUEST_SUCCEED_FINALIZED) return 1;
  }
  return -1;
}

int recordGetNum(const char* tableName) {
  int count = sdkDbGetRecordTotalNum(tableName, nullptr, 0);
  if (count < 0) {
    // A null table name is only replaced for the trace.
    TRACE("RecordGetNum[%s] Failed[%d]\r\n", tableName ? tableName : "", count);
    return -1;
  }
  return count;
}

int getTransactionCount() { return recordGetNum(TRANSACTION_TABLE); }

int recordGetNumEx(const SdkDbTable* definition, const DbCondition* conditions, int count) {
  // Sized for the largest count that buildDbConditions accepts.
  SdkDbCondition built[SDK_DB_MAX_CONDITIONS];
  if (!definition || buildDbConditions(definition, conditions, count, built) != 0) return -1;
  int n = sdkDbGetRecordTotalNum(definition->tableName, built, count);
  if (n < 0) {
    TRACE("sdkDbGetRecordTotal fail\r\n");
    return -1;
  }
  return n;
}

// Counts the matches first, then fetches them one by one by index. A failed fetch stops the loop,
// and the rows copied so far are returned. Each fetch passes through currentTransaction, which
// ends up holding the last row copied; with 1500 matches, 1024 are copied.
int getTransactions(const char* fromDateTime, const char* toDateTime, TransactionRecord* out) {
  if (!fromDateTime || !toDateTime || !out) return 0;
  const DbCondition range[2] = {{10, SDK_DB_NOT_BEFORE, fromDateTime}, {10, SDK_DB_NOT_AFTER, toDateTime}};
  int n = recordGetNumEx(&transactionTableDef, range, 2);
  TRACE("getTransactions::recordGetNumEx::cnt[%d]MAX_REPORT_TRX[%d]\r\n", n, MAX_REPORT_TRX);
  SdkDbCondition built[2];
  if (n <= 0 || buildDbConditions(&transactionTableDef, range, 2, built) != 0) return 0;
  int copied = 0;
  for (int i = 0; i < n && i < MAX_REPORT_TRX; ++i) {
    if (sdkDbMultiSearchRecord(TRANSACTION_TABLE, built, 2, i, &transactionTableDef) != SDK_DB_OK) break;
    out[copied++] = currentTransaction;
  }
  return copied;
}

int deleteTransaction(const TransactionRecord* record) {
  if (!record) return -4;
  // A record other than currentTransaction is copied into it, so after the call currentTransaction
  // holds the row that was deleted.
  if (record != &currentTransaction) currentTransaction = *record;
  if (deleteById(currentTransaction.ID) != SDK_DB_OK) {
    TRACE("RecordInit fail\r\n");
    return -1;
  }
  return 1;
}

int deleteTransactionById(int32_t id) { return deleteById(id); }

int deleteFirstTransaction() {
  // Asking for row 0 tells an empty table apart without counting it: a count walks every row, and
  // start-up pruning calls this once per row it removes.
  int loaded = sdkDbGetRecordByIndex(TRANSACTION_TABLE, 0, &transactionTableDef);
  // An empty table counts as success, with nothing deleted.
  if (loaded == SDK_DB_NOT_FOUND) return 1;
  if (loaded != SDK_DB_OK) {
    TRACE("sdkDbGetRecordByIndex Failed\r\n");
    return -1;
  }
  if (deleteTransaction(&currentTransaction) != 1) {
    TRACE("deleteTransaction Failed\r\n");
    return -1;
  }
  return 1;
}

int deleteLastTransaction() {
  int count = getTransactionCount();
  // An empty table counts as success; a failed count gives -1.
  if (count == 0) return 1;
  if (count < 0) return -1;
  if (deleteAt(count - 1) != 1) return -1;
  TRACE("deleteTransaction Succeed\r\n");
  return 1;
}

int deleteAllTransactions() {
  // Empties Transaction_T in one call and keeps the table itself.
  if (sdkDbDeleteAllRecords(TRANSACTION_TABLE) != SDK_DB_OK) {
    TRACE("deleteAllTransactions Failed\r\n\r\n");
    return -1;
  }
  TRACE("deleteAllTransactions Succeed\r\n\r\n");
  return 1;
}
