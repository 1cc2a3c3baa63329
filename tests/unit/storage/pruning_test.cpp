// Start-up pruning: the oldest rows go, in one commit, and the database is left out of any batch.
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

}  // namespace
