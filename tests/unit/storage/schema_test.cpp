// The tables as a started terminal leaves them, and the upgrade of an older Transaction_T.
#include <vector>

#include "db_fixture.h"

namespace {

using Names = std::vector<std::string>;

class Schema : public FreshDb {};

TEST_F(Schema, TablesHoldTheColumnsInTheirDefinedOrder) {
  // storedColumnNames reads the column names from the file, in stored order. Each table must match
  // its definition's order exactly, odd spellings included.
  EXPECT_EQ(termsdk::db::storedColumnNames(TRANSACTION_TABLE),
            (Names{"ID", "MTI", "ProcessCode", "PAN", "PurchaseId", "Balance", "Price", "PriceWithDiscount",
                   "DateTime", "StanNo", "Trace", "RRN", "companyId", "BillId", "PaymentId", "CellphonNumber",
                   "voucherCode", "companyName", "ResponseCode", "PrivateData", "ExtraData", "Status", "Date",
                   "Time", "LastSucceedStan"}));
  EXPECT_EQ(termsdk::db::storedColumnNames(TURN_ROW_TABLE),
            (Names{"ID", "BachNo", "StanNo", "LastStanNo", "OriginalStanNo"}));
  EXPECT_EQ(termsdk::db::storedColumnNames(CONFIG_TABLE),
            (Names{"ID", "TerminalNo", "MerchantNo", "MerchantName", "MerchantNameEn", "MerchantAddress",
                   "MerchantPhone", "MerchantPostalCode", "MerchantBankName", "MerchantMainIBAN", "MerchantSwDt",
                   "MerchantMessage", "SelectedAccountIBAN", "MasterKeyKcv", "MacKeyKcv", "PinKeyKcv"}));
  // The file carries the stamp of DB_SCHEMA_VERSION and is opened in WAL journal mode.
  EXPECT_EQ(termsdk::db::storedVersionStamp(), termsdk::db::versionStamp(DB_SCHEMA_VERSION));
  EXPECT_EQ(termsdk::db::journalMode(), "wal");
}

// An older Transaction_T: no LastSucceedStan, and a column since dropped.
struct OldTransaction {
  // The layout of an older Transaction_T: four columns, with no LastSucceedStan and with a Legacy
  // column that the current layout lacks.
  int32_t ID;
  char StanNo[7];
  int32_t Status;
  char Legacy[9];
};
// The single buffer oldTransactionDef points into. Inserts read their values from it, and the
// generated ID is written back into oldRow.ID.
OldTransaction oldRow;
// A definition under the same table name. Each entry gives the column number, name, type and bound
// field, with a byte size for text columns and 0 for ints. The SDK_DB_END_COLUMN entry ends the
// list.
SdkDbTable oldTransactionDef = {
    TRANSACTION_TABLE,
    0,
    {
        {1, "ID", SDK_DB_TYPE_ROW_KEY, 0, 0, &oldRow.ID, 0},
        {2, "StanNo", SDK_DB_TYPE_TEXT, 0, 0, oldRow.StanNo, sizeof oldRow.StanNo},
        {3, "Status", SDK_DB_TYPE_INT, 0, 0, &oldRow.Status, 0},
        {4, "Legacy", SDK_DB_TYPE_TEXT, 0, 0, oldRow.Legacy, sizeof oldRow.Legacy},
        {SDK_DB_END_COLUMN, nullptr, 0, 0, 0, nullptr, 0},
    },
};

TEST_F(Schema, StartOnAnOlderDatabaseKeepsEveryTransaction) {
  // The table is emptied first, then sdkDbUpdateTable reshapes it to the old four-column layout.
  ASSERT_EQ(sdkDbDeleteAllRecords(TRANSACTION_TABLE), SDK_DB_OK);
  ASSERT_EQ(sdkDbUpdateTable(&oldTransactionDef), SDK_DB_OK);   // back to the old layout
  std::vector<int32_t> ids;
  for (int i = 0; i < 3; ++i) {
    oldRow = OldTransaction{};
    std::snprintf(oldRow.StanNo, sizeof oldRow.StanNo, "%06d", i + 1);
    oldRow.Status = i == 1 ? TS_REQUEST_REVERSE_PRINT_72H : TS_REQUEST_SUCCEED_FINALIZED;
    setField(oldRow.Legacy, "legacy");
    ASSERT_EQ(sdkDbInsertRecord(&oldTransactionDef), SDK_DB_OK);
    ids.push_back(oldRow.ID);
  }

  // loadDb(0) on the old layout upgrades the table to the full 25 columns. Every row keeps its ID,
  // StanNo and Status, and the new LastSucceedStan reads as empty.
  ASSERT_EQ(loadDb(0), SDK_DB_OK);
  ASSERT_EQ(termsdk::db::storedColumnNames(TRANSACTION_TABLE).size(), 25u);
  ASSERT_EQ(getTransactionCount(), 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(sdkDbGetRecordByIndex(TRANSACTION_TABLE, i, &transactionTableDef), SDK_DB_OK);
    EXPECT_EQ(currentTransaction.ID, ids[i]);
    // The char array is compared against a std::string, so == compares the text rather than
    // pointers.
    EXPECT_EQ(currentTransaction.StanNo, "00000" + std::to_string(i + 1));
    EXPECT_EQ(currentTransaction.Status, i == 1 ? TS_REQUEST_REVERSE_PRINT_72H : TS_REQUEST_SUCCEED_FINALIZED);
    EXPECT_STREQ(currentTransaction.LastSucceedStan, "");
  }
  EXPECT_EQ(termsdk::db::integrityCheck(), "ok");
}

// loadDb(0) keeps the existing rows, while loadDb(1) replaces the database with an empty one.
TEST_F(Schema, AFreshStartRemovesTheOldDatabase) {
  addTransaction("x");
  ASSERT_EQ(loadDb(0), SDK_DB_OK);
  EXPECT_EQ(getTransactionCount(), 1);
  ASSERT_EQ(loadDb(1), SDK_DB_OK);
  EXPECT_EQ(getTransactionCount(), 0);
}

}  // namespace
