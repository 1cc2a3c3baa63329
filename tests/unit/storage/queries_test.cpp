// The queries on Transaction_T and the merchant configuration row.
#include <vector>

#include "db_fixture.h"

namespace {

class Queries : public FreshDb {};

// The insert writes the new row key back into currentTransaction.ID. Keys are positive and
// increase with each insert.
TEST_F(Queries, InsertGivesTheRecordItsKey) {
  int32_t first = addTransaction("20260101120000");
  int32_t second = addTransaction("20260101120001");
  EXPECT_GT(first, 0);
  EXPECT_GT(second, first);
  EXPECT_EQ(currentTransaction.ID, second);
}

// A short value is left-padded with zeros to the field width, so "4567" finds "000000004567" and
// "42" finds "000042". When two rows match, the earlier row (wanted) is returned and the later
// duplicate is not.
TEST_F(Queries, FindByRrnAndStanPadTheValue) {
  addTransaction("20260101120000", "000041", "000000004566");
  int32_t wanted = addTransaction("20260101120001", "000042", "000000004567");
  addTransaction("20260101120002", "000042", "000000004567");   // a later duplicate
  struct Case {
    const char* what;
    int (*find)(const char*, int);
    const char* value;
    int length;
  } cases[] = {
      {"rrn 4567", findTransactionByRrn, "4567", 4},
      {"rrn full", findTransactionByRrn, "000000004567", 12},
      {"rrn length bounds the text", findTransactionByRrn, "45679999", 4},
      {"stan 42", findTransactionByStan, "42", 2},
  };
  for (const auto& c : cases) {
    // The record is cleared beforehand so that a match must actually fill in its ID.
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
    EXPECT_EQ(c.find(c.value, c.length), SDK_DB_OK) << c.what;
    EXPECT_EQ(currentTransaction.ID, wanted) << c.what;
  }
  EXPECT_EQ(findTransactionByRrn("4568", 4), SDK_DB_NOT_FOUND);
  EXPECT_EQ(findTransactionByStan("43", 2), SDK_DB_NOT_FOUND);
}

TEST_F(Queries, DateRangeIsInclusiveCappedAndOldestFirst) {
  // 1100 rows, one a minute; the range holds 1050 of them.
  for (int i = 0; i < 1100; ++i) {
    char dt[16];
    // Row i gets day 1 + i/1440, hour (i%1440)/60 and minute i%60. For example, row 30 gets
    // "20260101003000", and row 1079 gets "20260101175900", the end of the range.
    std::snprintf(dt, sizeof dt, "2026010%d%02d%02d00", 1 + i / 1440, (i % 1440) / 60, i % 60);
    addTransaction(dt);
  }
  // The buffer holds one extra slot beyond MAX_REPORT_TRX, so returning more rows than the cap
  // would show in the count rather than write out of bounds.
  std::vector<TransactionRecord> out(MAX_REPORT_TRX + 1);
  // rows 30 .. 1079
  int n = getTransactions("20260101003000", "20260101175900", out.data());
  // The range holds rows 30 to 1079, which is 1050 rows. Only the cap's worth is returned,
  // starting from the oldest.
  ASSERT_EQ(n, MAX_REPORT_TRX);
  EXPECT_STREQ(out[0].DateTime, "20260101003000");
  for (int i = 1; i < n; ++i) ASSERT_GT(out[i].ID, out[i - 1].ID) << i;
  EXPECT_STREQ(out[n - 1].DateTime, "20260101173300");   // row 30 + 1023

  // Both ends are inclusive: 12:00, 12:01 and 12:02 give 3 rows.
  EXPECT_EQ(getTransactions("20260101120000", "20260101120200", out.data()), 3);
  EXPECT_EQ(getTransactions("20270101000000", "20270101235959", out.data()), 0);
}

// On an empty table both lookups fail. getLastTransaction takes the newest row whatever its
// status. The last-approved lookup passes over SUCCEED_PRINT and REVERSE_FINALIZED rows and
// returns the SUCCEED_FINALIZED one.
TEST_F(Queries, LastAndLastApproved) {
  std::memset(&currentTransaction, 0, sizeof currentTransaction);
  EXPECT_NE(getLastTransaction(), SDK_DB_OK);
  EXPECT_EQ(readLastSucceedTransactionRecord(), -1);

  int32_t oldest = addTransaction("1", "000001", "", TS_REQUEST_FAILED_FINALIZED);
  int32_t approved = addTransaction("2", "000002", "", TS_REQUEST_SUCCEED_FINALIZED);
  addTransaction("3", "000003", "", TS_REQUEST_REVERSE_FINALIZED);
  int32_t last = addTransaction("4", "000004", "", TS_REQUEST_SUCCEED_PRINT);

  EXPECT_EQ(getLastTransaction(), SDK_DB_OK);
  EXPECT_EQ(currentTransaction.ID, last);
  EXPECT_EQ(readLastSucceedTransactionRecord(), 1);
  EXPECT_EQ(currentTransaction.ID, approved);

  ASSERT_EQ(deleteTransactionById(approved), SDK_DB_OK);
  // Once no approved row remains, the lookup returns -1 and leaves currentTransaction holding the
  // oldest row rather than a cleared record.
  EXPECT_EQ(readLastSucceedTransactionRecord(), -1);
  EXPECT_EQ(currentTransaction.ID, oldest);
}

TEST_F(Queries, DeletingFirstLastAndAll) {
  // On an empty table, deleting the first or last row returns 1 just as a successful delete does.
  EXPECT_EQ(deleteFirstTransaction(), 1);   // nothing to delete
  EXPECT_EQ(deleteLastTransaction(), 1);
  std::vector<int32_t> ids;
  for (int i = 0; i < 30; ++i) ids.push_back(addTransaction("x"));

  // Start-up pruning: oldest first until no more than the maximum remain.
  const int maximum = 25;
  while (getTransactionCount() > maximum) ASSERT_EQ(deleteFirstTransaction(), 1);
  ASSERT_EQ(getTransactionCount(), maximum);
  ASSERT_EQ(sdkDbGetRecordByIndex(TRANSACTION_TABLE, 0, &transactionTableDef), SDK_DB_OK);
  // Five deletions from the front removed ids[0] to ids[4], so the first remaining row is ids[5].
  EXPECT_EQ(currentTransaction.ID, ids[5]);

  // Removes ids[29], which makes ids[28] the newest row.
  EXPECT_EQ(deleteLastTransaction(), 1);
  EXPECT_EQ(getLastTransaction(), SDK_DB_OK);
  EXPECT_EQ(currentTransaction.ID, ids[28]);

  // A copy of the newest record, deleted later by value.
  TransactionRecord copy = currentTransaction;
  TransactionRecord gone{};
  gone.ID = ids[0];
  // Deleting a row that no longer exists returns -1, and the record passed in is still copied into
  // currentTransaction. A null pointer gives -4.
  EXPECT_EQ(deleteTransaction(&gone), -1);   // it also becomes the transaction in work
  EXPECT_EQ(currentTransaction.ID, ids[0]);
  EXPECT_EQ(deleteTransaction(nullptr), -4);
  EXPECT_EQ(deleteTransaction(&copy), 1);
  EXPECT_EQ(getTransactionCount(), maximum - 2);

  EXPECT_EQ(deleteAllTransactions(), 1);
  EXPECT_EQ(getTransactionCount(), 0);
}

// The condition names a column by its number in transactionTableDef, not by its position: 11
// matches the two rows whose STAN is 000042. Number 6 is not defined, so the count returns -1.
TEST_F(Queries, ConditionsByColumnNumber) {
  addTransaction("20260101120000", "000042");
  addTransaction("20260101120001", "000042");
  const char* stan = "000042";
  DbCondition byStan{11, SDK_DB_EQUAL, stan};
  EXPECT_EQ(recordGetNumEx(&transactionTableDef, &byStan, 1), 2);
  DbCondition columnSix{6, SDK_DB_EQUAL, stan};   // Transaction_T has no column 6
  EXPECT_EQ(recordGetNumEx(&transactionTableDef, &columnSix, 1), -1);
  // A list of eleven conditions is refused with -1, while a single condition is accepted.
  std::vector<DbCondition> eleven(11, byStan);
  EXPECT_EQ(recordGetNumEx(&transactionTableDef, eleven.data(), 11), -1);
}

TEST_F(Queries, OverlongValuesAreCutToTheFieldWidth) {
  std::memset(&currentTransaction, 0, sizeof currentTransaction);
  // RRN is filled with '7' over its whole array and has no terminator. The insert still stores and
  // returns just the 12-character value, which a search for it then finds.
  std::memset(currentTransaction.RRN, '7', sizeof currentTransaction.RRN);   // no terminator
  // setField cuts "0512" to the width of ResponseCode, leaving "05".
  setField(currentTransaction.ResponseCode, "0512");
  EXPECT_STREQ(currentTransaction.ResponseCode, "05");
  ASSERT_EQ(insertTransaction(), SDK_DB_OK);
  EXPECT_STREQ(currentTransaction.RRN, "777777777777");
  EXPECT_EQ(findTransactionByRrn("777777777777", 12), SDK_DB_OK);
}

TEST_F(Queries, ConfigIsInsertedOnceThenUpdated) {
  config = ConfigRecord{};
  // With the config table empty, readConfig fails.
  EXPECT_NE(readConfig(), SDK_DB_OK);
  setField(config.TerminalNo, "12345678");
  setField(config.MerchantNo, "000000000001");
  // The name and the KCV contain zero bytes. The checks below show they are stored and read back
  // byte for byte, not cut at the first NUL.
  std::memcpy(config.MerchantNameEn, "Shop\0Name", 9);   // raw bytes, kept as they are
  const unsigned char kcv[4] = {0xA1, 0x00, 0x3C, 0x00};
  std::memcpy(config.MasterKeyKcv, kcv, 4);
  // The first updateConfig inserts the single config row, the second updates it, and the row count
  // stays at 1.
  ASSERT_EQ(updateConfig(), SDK_DB_OK);
  setField(config.MerchantNo, "000000000002");
  ASSERT_EQ(updateConfig(), SDK_DB_OK);
  EXPECT_EQ(recordGetNum(CONFIG_TABLE), 1);

  config = ConfigRecord{};
  ASSERT_EQ(readConfig(), SDK_DB_OK);
  EXPECT_EQ(config.ID, 1);
  EXPECT_STREQ(config.TerminalNo, "12345678");
  EXPECT_STREQ(config.MerchantNo, "000000000002");
  EXPECT_EQ(std::memcmp(config.MerchantNameEn, "Shop\0Name", 9), 0);
  EXPECT_EQ(std::memcmp(config.MasterKeyKcv, kcv, 4), 0);

  EXPECT_EQ(removeConfig(), 1);
  EXPECT_EQ(recordGetNum(CONFIG_TABLE), 0);
  // After removeConfig empties the table, updateConfig inserts again and the row gets key 1 again;
  // a further call updates that row rather than adding another.
  ASSERT_EQ(updateConfig(), SDK_DB_OK);   // a new first row takes key 1 again
  ASSERT_EQ(updateConfig(), SDK_DB_OK);
  EXPECT_EQ(recordGetNum(CONFIG_TABLE), 1);
}

}  // namespace
