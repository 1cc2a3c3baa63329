// Card numbers at rest: a row keeps the whole number while an advice or a reversal may still
// carry it, and holds it masked from its final status on, as the receipt shows it; the card in
// work keeps its whole number in memory either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_fixture.h"
#include "storage/card_at_rest.h"

namespace {

const char* const kCard = "6037991234567893";
const char* const kMasked = "603799******7893";

std::string storedPan(int32_t id) {
  std::memset(&currentTransaction, 0, sizeof currentTransaction);
  DbCondition want{1, SDK_DB_EQUAL, &id};
  SdkDbCondition condition;
  EXPECT_EQ(buildDbConditions(&transactionTableDef, &want, 1, &condition), 0);
  EXPECT_EQ(sdkDbSearchRecord(TRANSACTION_TABLE, &condition, &transactionTableDef), SDK_DB_OK);
  return currentTransaction.PAN;
}

class CardAtRest : public FreshDb {};

// Broke: every finished row kept the whole card number.
TEST_F(CardAtRest, FinishedRowsHoldTheNumberMaskedRowsStillDueHoldItWhole) {
  const struct {
    int status;
    const char* stored;
  } cases[] = {
      {TS_BUILD_REQUEST, kCard},
      {TS_REQUEST_SEND, kCard},
      {TS_REQUEST_RECIEVE, kCard},
      {TS_REQUEST_HAVE_NO_RESPONSE, kCard},
      {TS_REQUEST_SUCCEED, kCard},
      {TS_REQUEST_SUCCEED_PRINT, kCard},          // the advice is due
      {TS_REQUEST_REVERSE_PRINT_72H, kCard},      // the reversal is due
      {TS_REQUEST_FAILED_PRINT, kCard},
      {TS_REQUEST_SUCCEED_FINALIZED, kMasked},
      {TS_REQUEST_FAILED_FINALIZED, kMasked},
      {TS_REQUEST_REVERSE_FINALIZED, kMasked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Stored as the driver stores a purchase: inserted at 1, then every step an update.
    int32_t id = addTransaction("20240315093015");
    ASSERT_EQ(getLastTransaction(), SDK_DB_OK);
    setField(currentTransaction.PAN, kCard);
    ASSERT_EQ(updateTransaction(), SDK_DB_OK);
    currentTransaction.Status = c.status;
    ASSERT_EQ(updateTransaction(), SDK_DB_OK);
    EXPECT_STREQ(currentTransaction.PAN, kCard) << "the card in work keeps its number";
    EXPECT_EQ(storedPan(id), c.stored);
    // What the receipt, a reprint and the trace show is the same either way.
    EXPECT_EQ(maskPan(currentTransaction.PAN), "603799***7893");
  }
  // Inserted already final (a row of a service that never leaves), and written again: still masked.
  std::memset(&currentTransaction, 0, sizeof currentTransaction);
  setField(currentTransaction.PAN, kCard);
  currentTransaction.Status = TS_REQUEST_FAILED_FINALIZED;
  ASSERT_EQ(insertTransaction(), SDK_DB_OK);
  EXPECT_STREQ(currentTransaction.PAN, kCard);
  const int32_t id = currentTransaction.ID;
  EXPECT_EQ(storedPan(id), kMasked);
  ASSERT_EQ(updateTransaction(), SDK_DB_OK);
  EXPECT_EQ(storedPan(id), kMasked);
}

// Rows an earlier release finished with the whole number are masked when the database opens.
// Rows oldest first, as an earlier release left them, the oldest already masked by a start that
// was cut in the middle of the masking.
TEST_F(CardAtRest, RowsFinishedBeforeAreMaskedAtOpen) {
  const struct {
    int status;
    const char* before;
    const char* after;
  } cases[] = {
      {TS_REQUEST_SUCCEED_FINALIZED, kMasked, kMasked},
      {TS_REQUEST_FAILED_FINALIZED, kCard, kMasked},
      {TS_REQUEST_REVERSE_FINALIZED, kCard, kMasked},
      {TS_REQUEST_SUCCEED_PRINT, kCard, kCard},   // its advice is still due
  };
  std::vector<int32_t> ids;
  for (const auto& c : cases) {
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
    setField(currentTransaction.PAN, c.before);
    currentTransaction.Status = c.status;
    ASSERT_EQ(sdkDbInsertRecord(&transactionTableDef), SDK_DB_OK);   // as the earlier release wrote it
    ASSERT_EQ(getLastTransaction(), SDK_DB_OK);
    ids.push_back(currentTransaction.ID);
  }
  ASSERT_EQ(storedPan(ids[1]), kCard);
  for (int start = 0; start < 2; ++start) {   // the second start finds nothing left to do
    ASSERT_EQ(loadDb(0), SDK_DB_OK);
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(storedPan(ids[i]), cases[i].after) << cases[i].status;
  }
}

TEST(MaskCardNumber, FirstSixAndLastFourInTheSameWidth) {
  const struct {
    const char* pan;
    const char* masked;
  } cases[] = {
      {"6037991234567893", "603799******7893"},
      {"603799******7893", "603799******7893"},   // masking twice changes nothing
      {"6037991234", "6037991234"},
      {"603799123", "*********"},                 // too short to keep both ends
      {"", ""},
  };
  for (const auto& c : cases) {
    char out[sizeof currentTransaction.PAN];
    maskCardNumber(c.pan, out, sizeof out);
    EXPECT_STREQ(out, c.masked) << c.pan;
  }
}

}  // namespace
