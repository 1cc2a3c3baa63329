// The manager's clean-ups against a real acquirer-sim: clear records sends what the host is owed
// before it deletes a row, or deletes nothing; clear reversal closes only a row that owes a
// reversal, never an approval whose advice is due.
#include <gtest/gtest.h>

#include <sdk.h>

#include <cstring>
#include <string>

#include "../transaction/host_fixture.h"
#include "../ui/ui_fixture.h"
#include "core/incomplete_transaction.h"
#include "menus/manager_menu.h"
#include "record/money_standing.h"
#include "transaction/recovery.h"

namespace {

class ManagerRecords : public hosttest::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    loggedOnWithoutRows();
  }

  int confirmed(int (*entry)()) {
    termsdk::display::reset();
    termsdk::input::setScript(uitest::keys("E"));
    return entry();
  }
};

// Broke: clear records deleted every row at once, so a customer charged for a purchase whose
// reversal (or whose advice) was still owed was left with a hold no terminal row explained.
TEST_F(ManagerRecords, ClearRecordsSettlesWhatIsOwedFirstOrDeletesNothing) {
  struct Case {
    const char* name;
    int status;
    const char* code;
    IncompleteTransactionState mark;
    const char* ledgerHeld;    // the ledger is the test's own: the cases add up
    const char* ledgerAfter;
  };
  const Case cases[] = {
      {"reversal owed", TS_REQUEST_RECIEVE, "", INCOMPLETE_REVERSAL_OWED, "consistent open=1 confirmed=0 reversed=0",
       "consistent open=0 confirmed=0 reversed=1"},
      {"advice owed", TS_REQUEST_SUCCEED_PRINT, "00", INCOMPLETE_ANSWERED, "consistent open=1 confirmed=0 reversed=1",
       "consistent open=0 confirmed=1 reversed=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pointLinkAt(sim.host.port);
    ASSERT_EQ(deleteAllTransactions(), 1);
    heldPurchaseAt(c.status, c.code, c.mark);
    expectLedger(c.ledgerHeld);

    // The host cannot be reached: refused with the "not settled" message, every row kept.
    pointLinkAt(1);
    EXPECT_LT(confirmed(managerMenuClearRecords), 0);
    EXPECT_EQ(uitest::rowText(2), uitest::message(91));
    EXPECT_EQ(getTransactionCount(), 1);
    // Still owing what it owed (a row cut while waiting is stored as owing its reversal on the way).
    const int owing = storedStatus();
    EXPECT_TRUE(owing == c.status || owing == TS_REQUEST_REVERSE_PRINT_72H) << owing;
    EXPECT_EQ(moneyStandingOf(currentTransaction), c.status == TS_REQUEST_RECIEVE ? MoneyStanding::Reversal
                                                                                   : MoneyStanding::Approved);
    EXPECT_EQ(setting.IncompleteTransaction, c.mark);
    expectLedger(c.ledgerHeld);

    // The host is back: the owed message goes, then the rows.
    pointLinkAt(sim.host.port);
    EXPECT_EQ(confirmed(managerMenuClearRecords), 0);
    EXPECT_EQ(uitest::rowText(2), uitest::message(61));
    EXPECT_EQ(getTransactionCount(), 0);
    EXPECT_EQ(setting.IncompleteTransaction, INCOMPLETE_NONE);
    expectLedger(c.ledgerAfter);
  }
}

// Every status the last row can hold: only one owing a reversal is offered and closed; any other
// is left as it is with "no transaction" (an approved row at 30 or 31 owes an advice).
TEST_F(ManagerRecords, ClearReversalClosesOnlyARowOwingAReversal) {
  const int kStatuses[] = {1, 11, 12, 3, 4, 30, 31, 35, 36, 40, 100, 101, 103, 110};
  for (int status : kStatuses) {
    for (const char* code : {"00", ""}) {
      SCOPED_TRACE(std::to_string(status) + "/" + code);
      ASSERT_EQ(deleteAllTransactions(), 1);
      currentTransaction = TransactionRecord{};
      setField(currentTransaction.ProcessCode, PROCESS_CODE_PURCHASE);
      setField(currentTransaction.StanNo, "000321");
      setField(currentTransaction.Price, "000000130000");
      setField(currentTransaction.ResponseCode, code);
      currentTransaction.Status = status;
      ASSERT_EQ(insertTransaction(), SDK_DB_OK);
      const bool owed = status == 11 || status == 12 || status == 4 || status == 40 || (status == 3 && !*code);
      const int result = confirmed(managerMenuClearReversal);
      EXPECT_EQ(storedStatus(), owed ? TS_REQUEST_REVERSE_FINALIZED : status);
      EXPECT_EQ(result, owed ? 0 : -1);
      EXPECT_EQ(uitest::rowText(2), uitest::message(owed ? 61 : 97));
    }
  }
}

}  // namespace
