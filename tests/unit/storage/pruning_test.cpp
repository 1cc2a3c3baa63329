// Start-up pruning: the oldest rows go, in commits of bounded size, and the database is left out
// of any batch, also when a commit is refused.
#include <sqlite3.h>

#include <vector>

#include "app/app.h"
#include "core/settings.h"
#include "db_fixture.h"

namespace {

class Pruning : public FreshDb {};

TEST_F(Pruning, RemovesTheOldestRowsDownToTheMaximum) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 30; ++i) ids.push_back(addTransaction("20260101120000"));
  setting.MaxTransactions = 25;
  EXPECT_EQ(dbRemoveExtraTransactions(), 5);
  EXPECT_EQ(getTransactionCount(), 25);
  ASSERT_EQ(sdkDbGetRecordByIndex(TRANSACTION_TABLE, 0, &transactionTableDef), SDK_DB_OK);
  EXPECT_EQ(currentTransaction.ID, ids[5]);

  // The batch is closed: the next write is its own commit again, and a new batch can begin.
  ASSERT_EQ(sdkDbBeginBatch(), SDK_DB_OK);
  EXPECT_EQ(sdkDbBeginBatch(), SDK_ERR) << "batches do not nest";
  EXPECT_EQ(sdkDbEndBatch(), SDK_DB_OK);
  EXPECT_EQ(sdkDbEndBatch(), SDK_ERR) << "no batch is open";

  // At or under the maximum nothing happens.
  EXPECT_EQ(dbRemoveExtraTransactions(), 0);
  EXPECT_EQ(getTransactionCount(), 25);
}

// Pruning counted the table once per row removed (quadratic); now it counts once and removes the
// oldest rows in several commits. Which rows remain must not change.
TEST_F(Pruning, RemovesTheOldestRowsAcrossSeveralCommits) {
  std::vector<int32_t> ids;
  ASSERT_EQ(sdkDbBeginBatch(), SDK_DB_OK);
  for (int i = 0; i < 2600; ++i) ids.push_back(addTransaction("20260101120000"));
  ASSERT_EQ(sdkDbEndBatch(), SDK_DB_OK);
  setting.MaxTransactions = 99;
  EXPECT_EQ(dbRemoveExtraTransactions(), 2501);
  ASSERT_EQ(getTransactionCount(), 99);
  for (int index : {0, 98}) {
    ASSERT_EQ(sdkDbGetRecordByIndex(TRANSACTION_TABLE, index, &transactionTableDef), SDK_DB_OK);
    EXPECT_EQ(currentTransaction.ID, ids[2501 + index]) << index;
  }
  // Every commit happened: a new connection sees the same rows.
  termsdk::db::close();
  ASSERT_EQ(loadDb(0), SDK_DB_OK);
  EXPECT_EQ(getTransactionCount(), 99);

  // deleteFirstTransaction without counting still tells an empty table.
  ASSERT_EQ(deleteAllTransactions(), 1);
  EXPECT_EQ(deleteFirstTransaction(), 1);
  EXPECT_EQ(getTransactionCount(), 0);
}

// A COMMIT the database refused (here another reader holds the file in rollback-journal mode) left
// the connection inside the batch: every later write joined it and none was ever committed.
TEST_F(Pruning, ABatchWhoseCommitIsRefusedIsRolledBackAndReported) {
  termsdk::db::setJournalModeForNextOpen("DELETE");
  ASSERT_EQ(loadDb(1), SDK_DB_OK);
  termsdk::db::setJournalModeForNextOpen("WAL");
  for (int i = 0; i < 5; ++i) addTransaction("20260101120000");

  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Transaction_T;", nullptr, nullptr, nullptr),
            SQLITE_OK);

  // Straight through the SDK, then through the pruning that uses it.
  ASSERT_EQ(sdkDbBeginBatch(), SDK_DB_OK);
  EXPECT_EQ(deleteFirstTransaction(), 1);
  EXPECT_EQ(sdkDbEndBatch(), SDK_ERR);
  EXPECT_EQ(getTransactionCount(), 5) << "the refused batch is rolled back";
  setting.MaxTransactions = 2;
  EXPECT_EQ(dbRemoveExtraTransactions(), 0);
  EXPECT_EQ(getTransactionCount(), 5);

  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  // Out of the batch: a write is its own commit again, and a new batch can begin.
  int32_t added = addTransaction("20260101130000");
  termsdk::db::close();
  ASSERT_EQ(loadDb(0), SDK_DB_OK);
  ASSERT_EQ(getLastTransaction(), SDK_DB_OK);
  EXPECT_EQ(currentTransaction.ID, added);
  EXPECT_EQ(dbRemoveExtraTransactions(), 4);
  EXPECT_EQ(getTransactionCount(), 2);
}

}  // namespace
