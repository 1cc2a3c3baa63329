// What a financial service does once the driver has answered (receipts, then the advice of an
// approval or the final status of a refusal), run for real after a real exchange with acquirer-sim:
// the stored row, IncompleteTransaction and the acquirer's ledger must agree on what is still owed.
#include <cctype>

#include "core/ui_message_ids.h"
#include "display/screen.h"
#include "host_fixture.h"
#include "transaction/customer.h"
#include "transaction/recovery.h"

namespace {

using hosttest::countOf;

struct Case {
  const char* name;
  const char* faults[2];    // admin commands switched on before the request
  const char* amount;
  int type;
  int receiptKind;
  int result;               // of the completion
  int status;               // of the stored row afterwards
  int incomplete;           // IncompleteTransaction afterwards, in memory and in setting.ini
  const char* ledger;
  int reversalsSent;
  int statusAfterRecovery;  // once the host is well again, after the next recovery run
  const char* ledgerAfterRecovery;
  int rowTwo = -1;          // the message left on row 2 (-1: a result screen instead)
};

const Case kCases[] = {
    {"approved and advised", {"", ""}, "120000", TT_PURCHASE, RECEIPT_PURCHASE, 0, TS_REQUEST_SUCCEED_FINALIZED, 0,
     "consistent open=0 confirmed=1 reversed=0", 0,
     TS_REQUEST_SUCCEED_FINALIZED, "consistent open=0 confirmed=1 reversed=0"},
    {"declined", {"", ""}, "100051", TT_PURCHASE, RECEIPT_PURCHASE, 51, TS_REQUEST_FAILED_FINALIZED, 0,
     "consistent open=0 confirmed=0 reversed=0", 0,
     TS_REQUEST_FAILED_FINALIZED, "consistent open=0 confirmed=0 reversed=0"},
    {"no response code, reversal taken", {"", ""}, "100805", TT_PURCHASE, RECEIPT_PURCHASE, RESULT_NO_RESPONSE_CODE,
     TS_REQUEST_REVERSE_FINALIZED, 0, "consistent open=0 confirmed=0 reversed=1", 1,
     TS_REQUEST_REVERSE_FINALIZED, "consistent open=0 confirmed=0 reversed=1", UI_MSG_REVERSAL_NOTICE_AMOUNT},
    // The completion used to close this row at 110 with the money still held and no reversal due.
    {"no response code, reversal refused",
     {"fault busy mti=0400 action=retry code=91 times=9", ""},
     "100805", TT_PURCHASE, RECEIPT_PURCHASE, RESULT_NO_RESPONSE_CODE, TS_REQUEST_REVERSE_PRINT_72H, 2,
     "consistent open=1 confirmed=0 reversed=0", 1,
     TS_REQUEST_REVERSE_FINALIZED, "consistent open=0 confirmed=0 reversed=1", UI_MSG_CONNECTION_ERROR},
    // The host carried the reversal out but its answer was lost: the terminal still owes it (a
    // second one changes nothing at the host).
    {"no response code, reversal not answered",
     {"fault mute mti=0400 action=noanswer", ""},
     "100805", TT_PURCHASE, RECEIPT_PURCHASE, RESULT_NO_RESPONSE_CODE, TS_REQUEST_REVERSE_PRINT_72H, 2,
     "consistent open=0 confirmed=0 reversed=1", 1,
     TS_REQUEST_REVERSE_FINALIZED, "consistent open=0 confirmed=0 reversed=1", UI_MSG_CONNECTION_ERROR},
    // A top-up is never reversed: its row waits at 40 for recovery to close it.
    {"top-up without response code", {"fault no39 amount=20000 mti=0200 action=no39", ""}, "20000", TT_TOPUP,
     RECEIPT_TOPUP, RESULT_NO_RESPONSE_CODE, TS_REQUEST_REVERSE_PRINT_72H, 0,
     "consistent open=1 confirmed=0 reversed=0", 0,
     TS_REQUEST_REVERSE_FINALIZED, "consistent open=1 confirmed=0 reversed=0", UI_MSG_CONNECTION_ERROR},
};

class CustomerCompletion : public hosttest::HostFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(CustomerCompletion, RowSettingAndLedgerAgree) {
  const Case& c = GetParam();
  for (const char* fault : c.faults) {
    if (fault[0]) {
      ASSERT_EQ(sim.adminCommand(fault), "ok\n") << fault;
    }
  }
  ASSERT_EQ(linkUp(), 1);
  card(c.amount);
  if (c.type == TT_TOPUP) {
    setField(currentTransaction.voucherCode, "9914");
    setField(currentTransaction.CellphonNumber, "09121234567");
  }
  int r = doTransaction(c.type);
  EXPECT_EQ(customerCompleteTransaction(r, c.receiptKind, 17, 1500), c.result);
  EXPECT_EQ(setting.IncompleteTransaction, c.incomplete);
  char stored[8] = "";
  getIniKeyValue(FILE_SETTING, "MISC", "IncompleteTransaction", stored, sizeof stored);
  EXPECT_EQ(std::atoi(stored), c.incomplete);
  EXPECT_EQ(storedStatus(), c.status);
  expectLedger(c.ledger);
  // A reversal the host took is told as the reversal notice tells it, never as a connection error.
  if (c.rowTwo >= 0) {
    char expected[MESSAGE_TEXT_SIZE] = "";
    getUiMessage(c.rowTwo, expected);
    std::string shown;
    for (const auto& item : termsdk::display::model().items)
      if (item.row == 2) shown = item.text;
    EXPECT_EQ(shown, expected);
  }
  EXPECT_EQ(countOf(sim.log(), " mti=0400 stan="), c.reversalsSent) << sim.log();

  // What the completion left due is settled by the next recovery once the host answers again.
  EXPECT_EQ(sim.adminCommand("clear"), "ok\n");
  remoteDisconnectX();
  checkLastTransactionStatus(1);
  EXPECT_EQ(storedStatus(), c.statusAfterRecovery);
  EXPECT_EQ(setting.IncompleteTransaction, 0);
  expectLedger(c.ledgerAfterRecovery);
}

INSTANTIATE_TEST_SUITE_P(Results, CustomerCompletion, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
