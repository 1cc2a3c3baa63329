// The transaction database: every transaction the terminal has started (Transaction_T), the
// batch and trace-number counters (TurnRow_T) and the merchant configuration row (Config_T).
//
// Each table is declared once as a definition whose columns are bound to one global record:
// Transaction_T to currentTransaction, TurnRow_T to turnRow, Config_T to config. Every read loads
// the chosen row into that record (so reading any transaction replaces the one in work) and every
// write stores the record's current values, committed before the call returns.
#ifndef PAYTERM_STORAGE_DATABASE_H
#define PAYTERM_STORAGE_DATABASE_H

#include <sdk.h>

#include <cstdint>

#include "record/config_record.h"
#include "record/transaction_record.h"

#define DB_SCHEMA_VERSION "V20220702004"
#define TRANSACTION_TABLE "Transaction_T"
#define TURN_ROW_TABLE "TurnRow_T"
#define CONFIG_TABLE "Config_T"

// The most transactions a date-range query returns.
#define MAX_REPORT_TRX 1024


// The table definitions handed to the SDK.
extern SdkDbTable transactionTableDef;
extern SdkDbTable turnRowTableDef;
extern SdkDbTable configTableDef;

// A query condition by column number; the name, capacity and kind come from the definition.
struct DbCondition {
  int column;
  int compare;         // SDK_DB_EQUAL, SDK_DB_NOT_BEFORE, SDK_DB_NOT_AFTER
  const void* value;   // text for text columns, a 32-bit integer for integer columns
};
// Fills SDK conditions from column numbers; -1 when a column is not in the definition.
int buildDbConditions(const SdkDbTable* definition, const DbCondition* conditions, int count,
                      SdkDbCondition* out);
// The column of that number in the definition, or nullptr.
const SdkDbColumn* findDbColumn(const SdkDbTable* definition, int column);

// Opens the database (removing it first when newDb is not 0), creates the tables and brings
// Transaction_T to its definition. Returns the result of creating Config_T (0 success).
int loadDb(int newDb);
// False when the last loadDb could not open the database or make its tables (a file that is not a
// database, a folder in its place, a read-only file): no transaction can be stored, and the
// terminal must say so instead of looking merely unconfigured.
bool isDatabaseUsable();

// Transactions. Results are the SDK's (0 success) unless said otherwise.
int insertTransaction();              // currentTransaction.ID receives the new row key
int updateTransaction();              // the row whose ID is currentTransaction.ID
int findTransactionByRrn(const char* rrn, int length);    // left-padded with "0" to 12
int findTransactionByStan(const char* stan, int length);  // left-padded with "0" to 6
int getLastTransaction();             // -1 when the count fails
int readLastSucceedTransactionRecord();   // 1 found (Status 100), -1 otherwise
int recordGetNum(const char* tableName);  // number of rows, -1 on failure
int getTransactionCount();
// Rows of the definition's table matching up to 10 conditions; -1 on an unknown column or a
// failed count.
int recordGetNumEx(const SdkDbTable* definition, const DbCondition* conditions, int count);
// Transactions whose DateTime lies in [fromDateTime, toDateTime] (text comparison), oldest
// first, at most MAX_REPORT_TRX, copied to out (room for MAX_REPORT_TRX records). Returns how
// many were copied.
int getTransactions(const char* fromDateTime, const char* toDateTime, TransactionRecord* out);
int deleteTransaction(const TransactionRecord* record);   // 1 deleted, -1 failed, -4 no record
int deleteTransactionById(int32_t id);
int deleteFirstTransaction();         // 1 deleted or nothing to delete, -1 failed
int deleteLastTransaction();          // 1 deleted or nothing to delete, -1 failed
int deleteAllTransactions();          // 1 or -1

// Configuration.
int readConfig();
int updateConfig();    // inserts the row the first time, updates it afterwards
int removeConfig();    // 1 or -1
// Whether the terminal has its terminal and merchant numbers.
bool isConfigDone();

// Trace numbering. mode 0 takes a new STAN, mode 10 keeps the current one, any other mode takes
// a new one and keeps it as OriginalStanNo. Returns the STAN (1 for the very first), -1 when the
// counters cannot be read or a new STAN cannot be stored.
int setStanNumber(int mode);
// Records the STAN of the last approved exchange; returns the current STAN, -1 on a read error.
int setLastSucceedStanNumber(const char* stan);

#endif
