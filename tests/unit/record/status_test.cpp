// The status machine of the transaction in work, and the record's text form.
#include <gtest/gtest.h>

#include <cstring>

#include "storage/database.h"
#include "storage/status_store.h"
#include "terminal_root.h"
#include "record/transaction_record.h"

namespace {

// Each test starts from a new terminal root. The database is loaded, and currentTransaction is
// zeroed and inserted as a row, so that updateTransaction and getLastTransaction always find that
// row to rewrite and reload.
class Status : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    // A fatal failure in SetUp skips the test body, so no case runs against a database that did
    // not load.
    ASSERT_EQ(loadDb(1), SDK_DB_OK);
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
    ASSERT_EQ(insertTransaction(), SDK_DB_OK);
  }
};

TEST_F(Status, EveryTransitionAndWhetherItIsStored) {
  // current, a and b are the three arguments to updateTransactionStatus. For example, from 12 an a
  // of 1 leads to 3, while an a of 0 or -1 leads to 4.
  struct Case {
    int current, a, b;
    int next;
    bool stored;
  } cases[] = {
      {0, 0, 0, 1, true},       {0, -1, 5, 1, true},
      {1, -1, -1, 11, true},    {1, 0, -1, 1, true},     {1, 1, 0, 1, true},
      {11, 0, 0, 12, true},     {11, -1, 1, 12, true},
      {12, 1, -1, 3, true},     {12, 0, -1, 4, true},    {12, -1, 0, 4, true},
      {3, -1, 0, 30, true},     {3, -1, 51, 35, true},   {3, 1, -2500, 40, true},
      {4, 0, 0, 40, true},      {30, 0, 0, 31, true},    {31, 0, 0, 100, true},
      {103, 0, 0, 100, true},   {35, 0, 0, 36, true},    {36, 0, 0, 101, true},
      {40, 0, 0, 110, true},
      // outside the table: final states and values without a rule
      {100, 0, 0, 100, false},  {101, 1, 1, 101, false}, {110, -1, -1, 110, false},
      {2, 0, 0, 2, false},      {-1, 0, 0, -1, false},   {999, 0, 0, 999, false},
  };
  // The marker grows by one each case, so each stored step leaves its own ExtraData. A row written
  // by an earlier case therefore cannot pass for this one.
  int marker = 0;
  for (const auto& c : cases) {
    std::string label = std::to_string(c.current) + "," + std::to_string(c.a) + "," + std::to_string(c.b);
    // The stored row holds a different status and an old marker; only a stored step replaces them.
    currentTransaction.Status = -7;
    // The stored row is reset to -7 and "old" on every pass, so an unstored case is checked
    // against known values, whatever the last case stored.
    setField(currentTransaction.ExtraData, "old");
    ASSERT_EQ(updateTransaction(), SDK_DB_OK);
    // The status and the marker are changed only in memory. Only a write made by
    // updateTransactionStatus can carry them into the row.
    currentTransaction.Status = c.current;
    setField(currentTransaction.ExtraData, std::to_string(++marker));

    updateTransactionStatus(c.current, c.a, c.b);
    EXPECT_EQ(currentTransaction.Status, c.next) << label;
    // getLastTransaction overwrites currentTransaction. The ID is kept first to prove that the
    // reload brought back the same row.
    int32_t id = currentTransaction.ID;
    ASSERT_EQ(getLastTransaction(), SDK_DB_OK);
    ASSERT_EQ(currentTransaction.ID, id);
    // A stored step carries both the new status and the in-memory marker. A step without a rule
    // leaves the status unchanged in memory and writes nothing.
    if (c.stored) {
      EXPECT_EQ(currentTransaction.Status, c.next) << label;
      EXPECT_EQ(currentTransaction.ExtraData, std::to_string(marker)) << label;
    } else {
      EXPECT_EQ(currentTransaction.Status, -7) << label;
      EXPECT_STREQ(currentTransaction.ExtraData, "old") << label;
    }
  }
}

// Each side is written only when it has a name. 103 is shown as TS_STATUS_103, 2 gives an empty
// half, and (2, 2) gives an empty line.
TEST(StatusText, TraceLineNamesBothValues) {
  EXPECT_EQ(transactionStatusLine(TS_START, TS_BUILD_REQUEST),
            "TransactionStatus is [TS_START] => nextTransactionStatus is [TS_BUILD_REQUEST]");
  EXPECT_EQ(transactionStatusLine(103, 100),
            "TransactionStatus is [TS_STATUS_103] => nextTransactionStatus is [TS_REQUEST_SUCCEED_FINALIZED]");
  EXPECT_EQ(transactionStatusLine(2, 12), " => nextTransactionStatus is [TS_REQUEST_RECIEVE]");
  EXPECT_EQ(transactionStatusLine(2, 2), "");
}

// The PAN keeps its first six and last four digits around "***". Empty fields print as [], and the
// PIN is set here but does not appear in the text.
TEST(RecordText, TextFormMasksTheCardNumber) {
  TransactionRecord r{};
  r.ID = 7;
  setField(r.MTI, "0200");
  setField(r.ProcessCode, PROCESS_CODE_TOPUP);
  setField(r.PAN, "6037991234567890");
  setField(r.PIN, "1234");
  setField(r.Price, "000000015000");
  r.companyId = 3;
  r.Status = TS_REQUEST_SUCCEED;
  std::string text = transactionText(r);
  EXPECT_EQ(text,
            "ID[7]MTI[0200]ProcessCode[180000]PAN[603799***7890]Balance[]Price[000000015000]"
            "PriceWithDiscount[]StanNo[]Trace[]RRN[]Date[]Time[]DateTime[]ShamsiDate[]ResponseCode[]"
            "companyId[3]BillId[]PaymentId[]CellphonNumber[]voucherCode[]companyName[]Status[30]");
  // A field filled to its width without a terminator is never read past.
  std::memset(r.StanNo, '9', sizeof r.StanNo);
  // Trace[] right after the nines shows that reading stopped at the field's end.
  EXPECT_NE(transactionText(r).find("StanNo[9999999]Trace[]"), std::string::npos);
}

// A char[5] holds at most four bytes and a terminator. "ab" plus a two-byte letter is exactly 4
// bytes. "a" plus two letters needs 5 bytes, so it is cut to 3 and keeps only the first letter.
TEST(RecordText, CopiesAreCutToTheFieldOnACharacterBoundary) {
  struct Case {
    const char* value;
    const char* stored;   // into a char[5]
  } cases[] = {
      {"0200", "0200"},
      {"02000", "0200"},
      {"ab\xd8\xa7\xd8\xa8", "ab\xd8\xa7"},   // the second letter would not fit whole
      {"a\xd8\xa7\xd8\xa8", "a\xd8\xa7"},
      {"", ""},
  };
  for (const auto& c : cases) {
    char field[5];
    // The 'Z' fill means a terminator that was not written would show as trailing Zs. This holds
    // for the empty value too.
    std::memset(field, 'Z', sizeof field);
    setField(field, c.value);
    EXPECT_STREQ(field, c.stored) << c.value;
  }
}

}  // namespace
