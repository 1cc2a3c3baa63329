// The transaction driver in-process with the desktop SDK against a real acquirer-sim on loopback:
// every branch leaves the stored row, the printed tickets and the acquirer's ledger as the
// exchange deserves. The service's part around the driver (receipts, advice, the final status of
// a decline) is played here as the customer services play it.
#include <gtest/gtest.h>

#include <sdk.h>

#include <dirent.h>

#include <cstdio>
#include <string>

#include "comm/comm.h"
#include "core/settings.h"
#include "host_fixture.h"
#include "sim_harness.h"
#include "storage/database.h"
#include "storage/status_store.h"
#include "transaction/driver.h"

namespace {

using acqtest::SimProcess;
using hosttest::countOf;
using hosttest::shown;
using hosttest::ticketCount;

class Driver : public hosttest::HostFixture {};

TEST_F(Driver, LogonReplacesTheWorkingKeysAndAPurchaseIsApprovedPrintedAndAdvised) {
  ASSERT_EQ(linkUp(), 1);
  unsigned char pinKcvBefore[4];
  std::memcpy(pinKcvBefore, config.PinKeyKcv, 4);
  EXPECT_EQ(doTransaction(TT_LOGON), 0);
  EXPECT_NE(std::memcmp(pinKcvBefore, config.PinKeyKcv, 4), 0) << "the PIN key was not replaced";
  EXPECT_EQ(checkForceLogon(), 0);
  std::string log = sim.log();
  EXPECT_NE(log.find("mti=0800"), std::string::npos) << log;
  EXPECT_EQ(log.find("MAC check failed"), std::string::npos) << log;

  // The purchase travels under the new keys: the host verifies its MAC and PIN block with them.
  card("120000");
  int result = doTransaction(TT_PURCHASE);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(currentTransaction.Status, TS_REQUEST_SUCCEED);
  EXPECT_EQ(setting.IncompleteTransaction, 1);
  EXPECT_EQ(getTransactionCount(), rows + 1);
  EXPECT_EQ(completeService(result, RECEIPT_PURCHASE), 0);
  EXPECT_EQ(storedStatus(), TS_REQUEST_SUCCEED_FINALIZED);
  EXPECT_EQ(setting.IncompleteTransaction, 0);
  EXPECT_EQ(ticketCount(), tickets + 2) << "customer and merchant copies";
  std::vector<std::string> copies = hosttest::ticketTextsAfter(tickets);
  ASSERT_EQ(copies.size(), 2u);
  ASSERT_GT(shown("120,000").size(), 6u);
  for (const std::string& copy : copies) {
    EXPECT_NE(copy.find(shown("603799***7893")), std::string::npos) << "masked card on\n" << copy;
    EXPECT_NE(copy.find(shown("120,000")), std::string::npos) << "amount on\n" << copy;
    EXPECT_EQ(copy.find("6037991234567893"), std::string::npos) << "the card in clear on\n" << copy;
  }
  EXPECT_NE(copies[0], copies[1]) << "the merchant copy names itself";
  expectLedger("consistent open=0 confirmed=1 reversed=0");
  EXPECT_EQ(balances(), std::make_pair(acqtest::kCardBalance - 120000, acqtest::kCardBalance - 120000));
}

// One purchase (or top-up) per case, a fault of the host switched on for it.
struct Case {
  const char* name;
  const char* fault;        // admin command, "" for none
  const char* amount;
  int type;
  int result;               // of doTransaction
  int status;               // stored after the service's part
  int newTickets;
  const char* ledger;
  int reversalsSent;
  bool balanceRestored;
  const char* traced = "";  // what the trace must say of the answer
};

const Case kCases[] = {
    {"declined", "", "100051", TT_PURCHASE, 51, TS_REQUEST_FAILED_FINALIZED, 1,
     "consistent open=0 confirmed=0 reversed=0", 0, true},
    {"no answer", "fault lost amount_suffix=701 mti=0200 action=noanswer", "100701", TT_PURCHASE, -4400,
     TS_REQUEST_REVERSE_FINALIZED, 1, "consistent open=0 confirmed=0 reversed=1", 1, true},
    // The host signs it: it is read, and has no code.
    {"answer without field 39", "", "100805", TT_PURCHASE, RESULT_NO_RESPONSE_CODE, TS_REQUEST_REVERSE_FINALIZED, 1,
     "consistent open=0 confirmed=0 reversed=1", 1, true, "parsePurchase : -2500"},
    {"answer with a wrong MAC", "fault forged amount=100900 mti=0200 action=badmac", "100900", TT_PURCHASE,
     RESULT_NO_RESPONSE_CODE, TS_REQUEST_REVERSE_FINALIZED, 1, "consistent open=0 confirmed=0 reversed=1", 1, true,
     "answer refused: MAC does not verify"},
    {"top-up without answer", "fault lost amount=20000 mti=0200 action=noanswer", "20000", TT_TOPUP, -4400,
     TS_REQUEST_REVERSE_FINALIZED, 1, "consistent open=1 confirmed=0 reversed=0", 0, false},
    {"reversal answered 91", "fault lost amount_suffix=701 mti=0200 action=noanswer", "100701", TT_PURCHASE, -4400,
     TS_REQUEST_REVERSE_PRINT_72H, 1, "consistent open=1 confirmed=0 reversed=0", 1, false},
};

class DriverCases : public Driver, public ::testing::WithParamInterface<Case> {};

TEST_P(DriverCases, RowTicketsAndLedger) {
  const Case& c = GetParam();
  if (c.fault[0]) {
    EXPECT_EQ(sim.adminCommand(c.fault), "ok\n");
  }
  if (std::string(c.name) == "reversal answered 91") {
    EXPECT_EQ(sim.adminCommand("fault busy mti=0400 action=retry code=91 times=9"), "ok\n");
  }
  ASSERT_EQ(linkUp(), 1);
  hosttest::TraceMark mark;
  card(c.amount);
  if (c.type == TT_TOPUP) {
    setField(currentTransaction.voucherCode, "9914");
    setField(currentTransaction.CellphonNumber, "09121234567");
  }
  int result = doTransaction(c.type);
  EXPECT_EQ(result, c.result);
  completeService(result, c.type == TT_TOPUP ? RECEIPT_TOPUP : RECEIPT_PURCHASE);
  EXPECT_EQ(storedStatus(), c.status);
  EXPECT_EQ(getTransactionCount(), rows + 1);
  EXPECT_EQ(ticketCount(), tickets + c.newTickets);
  expectLedger(c.ledger);
  EXPECT_EQ(countOf(sim.log(), " mti=0400 stan="), c.reversalsSent) << sim.log();
  if (c.balanceRestored) {
    EXPECT_EQ(balances(), std::make_pair(acqtest::kCardBalance, acqtest::kCardBalance));
  }
  if (c.status == TS_REQUEST_REVERSE_PRINT_72H) {
    EXPECT_EQ(setting.IncompleteTransaction, 2);
  }
  std::string trace = mark.since();
  EXPECT_NE(trace.find(c.traced), std::string::npos) << trace;
}

INSTANTIATE_TEST_SUITE_P(Branches, DriverCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// The logon answer's MAC is checked with every other answer's, and still reads as the logon's
// own refusal: no key of it is written.
TEST_F(Driver, ALogonAnswerWithAWrongMacWritesNoKey) {
  ASSERT_EQ(sim.adminCommand("fault forged mti=0800 action=badmac"), "ok\n");
  ASSERT_EQ(linkUp(), 1);
  unsigned char pinKcvBefore[4];
  std::memcpy(pinKcvBefore, config.PinKeyKcv, 4);
  EXPECT_EQ(doTransaction(TT_LOGON), HOST_BAD_MAC);
  EXPECT_EQ(std::memcmp(pinKcvBefore, config.PinKeyKcv, 4), 0) << "a key of a refused logon was written";
}

TEST_F(Driver, NothingLeavesWithoutItsRow) {
  // The PIN block cannot be made for a card number of 12 digits: no row, nothing sent.
  ASSERT_EQ(linkUp(), 1);
  card("120000", "603799123456");
  EXPECT_EQ(doTransaction(TT_PURCHASE), RESULT_PIN_FAILED);
  EXPECT_EQ(getTransactionCount(), rows);

  // The link never comes up (nothing listens on the port): no row, nothing sent.
  remoteDisconnectX();
  SimProcess gone;
  int deadPort = gone.host.port;
  gone.stop();
  pointLinkAt(deadPort);
  EXPECT_NE(linkUp(), 1);
  card("120000");
  EXPECT_EQ(doTransaction(TT_PURCHASE), RESULT_NO_LINK);
  EXPECT_EQ(getTransactionCount(), rows);
  EXPECT_EQ(ticketCount(), tickets);
  EXPECT_EQ(sim.log().find("mti=0200"), std::string::npos);
  expectLedger("consistent open=0 confirmed=0 reversed=0");
}

}  // namespace
