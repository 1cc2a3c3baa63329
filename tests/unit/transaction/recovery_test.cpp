// Recovery of the last transaction against a real acquirer-sim: a row left at any step of an
// exchange is carried, in one run, to the state the money deserves; and the terminal check lets
// a customer in only when nothing blocking is due.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "calendar/calendar.h"
#include "core/faults.h"
#include "core/terminal.h"
#include "host_fixture.h"
#include "transaction/recovery.h"
#include "transaction/terminal_check.h"

namespace {

using hosttest::countOf;
using hosttest::ticketCount;

class Recovery : public hosttest::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    loggedOnWithoutRows();
    rows = getTransactionCount();
    tickets = ticketCount();
  }

  // A purchase the host approved and holds, its row left at 30 (approved, nothing printed yet).
  void approvedPurchase(const std::string& amount) {
    card(amount);
    ASSERT_EQ(linkUp(), 1);
    ASSERT_EQ(doTransaction(TT_PURCHASE), 0);
    remoteDisconnectX();
    ASSERT_EQ(storedStatus(), TS_REQUEST_SUCCEED);
  }

  // Moves the stored last row to a status, as a power cut at that step leaves it: before the
  // answer was stored, the row holds no response code.
  void leaveRowAt(int status) {
    ASSERT_EQ(getLastTransaction(), SDK_DB_OK);
    currentTransaction.Status = status;
    if (status == TS_REQUEST_RECIEVE || status == TS_REQUEST_HAVE_NO_RESPONSE)
      setField(currentTransaction.ResponseCode, "");
    ASSERT_EQ(updateTransaction(), SDK_DB_OK);
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
  }

  // A row the terminal stored but the host never saw.
  void storedRow(const char* processCode, int status, const char* responseCode = "") {
    card("30000");
    setField(currentTransaction.MTI, "0200");
    setField(currentTransaction.ProcessCode, processCode);
    setField(currentTransaction.StanNo, "000777");
    setField(currentTransaction.ResponseCode, responseCode);
    currentTransaction.Status = status;
    ASSERT_EQ(insertTransaction(), SDK_DB_OK);
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
  }

  // The clock back to the host's time after a test moved it.
  void restoreClock() {
    std::time_t t = std::time(nullptr);
    std::tm tm;
    localtime_r(&t, &tm);
    const int now[6] = {tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    ASSERT_EQ(setRtcDateTime(now), SDK_OK);
  }

  int exchangesOf(const char* mti) { return countOf(sim.log(), std::string(" mti=") + mti + " stan="); }
};

TEST_F(Recovery, CutWhileWaitingForTheAnswerIsReversedInOneRun) {
  approvedPurchase("110000");
  leaveRowAt(TS_REQUEST_RECIEVE);   // the answer never reached the row
  EXPECT_EQ(checkLastTransactionStatus(1), 0);
  EXPECT_EQ(storedStatus(), TS_REQUEST_REVERSE_FINALIZED);
  EXPECT_EQ(exchangesOf("0400"), 1) << sim.log();
  EXPECT_EQ(ticketCount(), tickets + 1) << "the reversal notice";
  EXPECT_EQ(setting.IncompleteTransaction, 0);
  expectLedger("consistent open=0 confirmed=0 reversed=1");
  EXPECT_EQ(balances(), std::make_pair(acqtest::kCardBalance, acqtest::kCardBalance));
}

TEST_F(Recovery, ApprovedButNeverPrintedGetsItsReceiptAndAdvice) {
  approvedPurchase("120000");
  EXPECT_EQ(checkLastTransactionStatus(1), 0);
  EXPECT_EQ(storedStatus(), TS_REQUEST_SUCCEED_FINALIZED);
  EXPECT_EQ(exchangesOf("0220"), 1) << sim.log();
  EXPECT_EQ(ticketCount(), tickets + 1) << "the customer copy";
  expectLedger("consistent open=0 confirmed=1 reversed=0");
  EXPECT_EQ(balances(), std::make_pair(acqtest::kCardBalance - 120000, acqtest::kCardBalance - 120000));
}

// Rows finished on the terminal alone: nothing goes to the host.
TEST_F(Recovery, RowsFinishedWithoutTheHost) {
  struct Case {
    const char* name;
    const char* processCode;
    int status;
    const char* responseCode;
    int finalStatus;
    int newTickets;
  } cases[] = {
      {"top-up owing a reversal is closed without one", PROCESS_CODE_TOPUP, TS_REQUEST_REVERSE_PRINT_72H, "",
       TS_REQUEST_REVERSE_FINALIZED, 0},
      {"a row at 40 holding an answer's code needs no reversal", PROCESS_CODE_PURCHASE,
       TS_REQUEST_REVERSE_PRINT_72H, "51", TS_REQUEST_REVERSE_FINALIZED, 0},
      {"a decline whose receipt never printed", PROCESS_CODE_PURCHASE, TS_REQUEST_FAILED, "51",
       TS_REQUEST_FAILED_FINALIZED, 1},
      {"an answer stored but not judged", PROCESS_CODE_BILL_PAYMENT, TS_REQUEST_HAVE_RESPONSE, "55",
       TS_REQUEST_FAILED_FINALIZED, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int before = ticketCount();
    storedRow(c.processCode, c.status, c.responseCode);
    EXPECT_EQ(checkLastTransactionStatus(1), 0);
    EXPECT_EQ(storedStatus(), c.finalStatus);
    EXPECT_EQ(ticketCount(), before + c.newTickets);
  }
  EXPECT_EQ(sim.log().find(" mti=0400 "), std::string::npos) << sim.log();
  EXPECT_EQ(sim.log().find(" mti=0220 "), std::string::npos) << sim.log();
}

// With the storage full during a run, recovery used to send the advice of an approval whose
// "printed" step was never stored, and to report a reversal as done (letting the next customer in
// over the row still owing it) when its final step was not stored.
TEST_F(Recovery, AStepNotStoredEndsTheRunAndKeepsTheRowDue) {
  struct Case {
    const char* name;
    int status;                 // where the purchase's row was left
    const char* followUpMti;    // what the healthy run sends
    int exchangesWhileFull;     // of that MTI, with the storage full
    int settled;
  } cases[] = {
      {"approved, never printed", TS_REQUEST_SUCCEED, "0220", 0, TS_REQUEST_SUCCEED_FINALIZED},
      {"reversal owed", TS_REQUEST_REVERSE_PRINT_72H, "0400", 1, TS_REQUEST_REVERSE_FINALIZED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    approvedPurchase("140000");
    ASSERT_EQ(getLastTransaction(), SDK_DB_OK);
    currentTransaction.Status = c.status;
    if (c.status == TS_REQUEST_REVERSE_PRINT_72H) setField(currentTransaction.ResponseCode, "");
    ASSERT_EQ(updateTransaction(), SDK_DB_OK);
    const int before = exchangesOf(c.followUpMti);

    termsdk::faults::arm(termsdk::faults::Countdown::StorageFullAt, 1);
    EXPECT_EQ(checkLastTransactionStatus(1), RESULT_NOT_STORED);
    termsdk::faults::arm(termsdk::faults::Countdown::StorageFullAt, 0);
    EXPECT_EQ(storedStatus(), c.status);
    EXPECT_EQ(exchangesOf(c.followUpMti), before + c.exchangesWhileFull) << sim.log();

    EXPECT_EQ(checkLastTransactionStatus(1), 0);
    EXPECT_EQ(storedStatus(), c.settled);
    EXPECT_EQ(exchangesOf(c.followUpMti), before + c.exchangesWhileFull + 1) << sim.log();
  }
  expectLedger("consistent open=0 confirmed=1 reversed=1");
}

TEST_F(Recovery, NothingToDoChangesNothingAndKeepsTheSwipedCard) {
  struct Case {
    const char* name;
    int status;   // -1: an empty database
  } cases[] = {{"empty database", -1},
               {"built but never sent", TS_BUILD_REQUEST},
               {"final", TS_REQUEST_SUCCEED_FINALIZED},
               {"a status outside the table", 77}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(deleteAllTransactions(), 1);
    if (c.status >= 0) storedRow(PROCESS_CODE_PURCHASE, c.status);
    int before = ticketCount();
    card("1000");
    setField(currentTransaction.PAN, "6037991111111111");
    EXPECT_EQ(checkLastTransactionStatus(1), RECOVERY_NOTHING_TO_DO);
    EXPECT_STREQ(currentTransaction.PAN, "6037991111111111") << "the swiped card is kept";
    EXPECT_EQ(currentTransaction.Track2[0], '6');
    EXPECT_EQ(ticketCount(), before);
    if (c.status >= 0) EXPECT_EQ(storedStatus(), c.status);
    else EXPECT_EQ(getTransactionCount(), 0);
  }
  EXPECT_EQ(exchangesOf("0400") + exchangesOf("0220"), 0) << sim.log();
}

// Broke: "busy" let the next customer in while the reversal was still due; the new row became the
// last one, recovery never looked at the owed one again, and the host kept the hold for good.
TEST_F(Recovery, AReversalTheHostPutsOffStaysDueAndKeepsTheCustomerMenuShut) {
  approvedPurchase("130000");
  leaveRowAt(TS_REQUEST_HAVE_NO_RESPONSE);
  ASSERT_EQ(sim.adminCommand("fault busy mti=0400 action=retry code=91 times=2"), "ok\n");
  EXPECT_EQ(checkLastTransactionStatus(1), 91);
  EXPECT_EQ(storedStatus(), TS_REQUEST_REVERSE_PRINT_72H);
  EXPECT_EQ(setting.IncompleteTransaction, 2);
  // The check retries the reversal on the way; put off again, the customer is turned away.
  EXPECT_EQ(isPOSstateOK(0), POS_EXCHANGE_DUE);
  EXPECT_EQ(storedStatus(), TS_REQUEST_REVERSE_PRINT_72H);
  expectLedger("consistent open=1 confirmed=0 reversed=0");
  // The host is back: the next run settles it.
  EXPECT_EQ(checkLastTransactionStatus(1), 0);
  EXPECT_EQ(storedStatus(), TS_REQUEST_REVERSE_FINALIZED);
  expectLedger("consistent open=0 confirmed=0 reversed=1");
  EXPECT_EQ(ticketCount(), tickets + 1) << "one reversal notice, however many tries";
}

TEST_F(Recovery, AnAdviceWithoutALinkStaysDueAndBlocksTheCustomer) {
  approvedPurchase("140000");
  leaveRowAt(TS_REQUEST_SUCCEED_PRINT);
  pointLinkAt(1);   // nothing listens there
  EXPECT_EQ(checkLastTransactionStatus(1), -2000);
  EXPECT_EQ(storedStatus(), TS_REQUEST_SUCCEED_PRINT);
  EXPECT_EQ(isPOSstateOK(0), -2);
  pointLinkAt(sim.host.port);
  EXPECT_EQ(isPOSstateOK(0), 0);
  EXPECT_EQ(storedStatus(), TS_REQUEST_SUCCEED_FINALIZED);
  expectLedger("consistent open=0 confirmed=1 reversed=0");
}

// The light check used to delete every unfinished row of an earlier month, so a reversal owed at
// 23:59 on a month's last day was gone at 00:01 and the card stayed charged. Only a row that
// never left may go; a row owing a reversal or an advice stays until recovery settles it.
TEST_F(Recovery, TheLightCheckKeepsWhatIsOwedAcrossAMonthsEnd) {
  struct Case {
    const char* why;
    int status;
    int result;
    bool kept;
  };
  const Case cases[] = {
      {"reversal owed", TS_REQUEST_REVERSE_PRINT_72H, 1, true},
      {"cut while waiting for the answer", TS_REQUEST_RECIEVE, 1, true},
      {"advice owed", TS_REQUEST_SUCCEED_PRINT, 1, true},
      {"never left", TS_BUILD_REQUEST, 0, false},
  };
  const int lastMinute[6] = {26, 3, 31, 23, 59, 0};
  const int nextMonth[6] = {26, 4, 1, 0, 1, 0};
  for (const Case& c : cases) {
    ASSERT_EQ(setRtcDateTime(lastMinute), SDK_OK);
    storedRow(PROCESS_CODE_PURCHASE, c.status);
    ASSERT_EQ(getLastTransaction(), SDK_DB_OK);
    setField(currentTransaction.DateTime, "20260331235900");
    ASSERT_EQ(updateTransaction(), SDK_DB_OK);
    const int id = currentTransaction.ID;
    const int count = getTransactionCount();
    ASSERT_EQ(setRtcDateTime(nextMonth), SDK_OK);
    EXPECT_EQ(checkLastTransactionStatusLight(), c.result) << c.why;
    EXPECT_EQ(getTransactionCount(), c.kept ? count : count - 1) << c.why;
    if (c.kept) {
      ASSERT_EQ(deleteTransactionById(id), SDK_DB_OK);
    }
  }

  // The owed reversal is still sent once the check has kept it.
  ASSERT_EQ(setRtcDateTime(lastMinute), SDK_OK);
  approvedPurchase("130000");
  ASSERT_EQ(getLastTransaction(), SDK_DB_OK);   // as a purchase left without its answer leaves it
  currentTransaction.Status = TS_REQUEST_REVERSE_PRINT_72H;
  setField(currentTransaction.ResponseCode, "");
  ASSERT_EQ(updateTransaction(), SDK_DB_OK);
  ASSERT_EQ(setRtcDateTime(nextMonth), SDK_OK);
  EXPECT_EQ(checkLastTransactionStatusLight(), 1);
  EXPECT_EQ(checkLastTransactionStatus(1), 0);
  EXPECT_EQ(storedStatus(), TS_REQUEST_REVERSE_FINALIZED);
  expectLedger("consistent open=0 confirmed=0 reversed=1");
  restoreClock();
}

// The later checks of the terminal check, each with its refusal, and the levels that leave them out.
TEST_F(Recovery, TheTerminalCheckRefusesAtTheFirstCheckThatFailsUnlessItsLevelLeavesItOut) {
  const std::string terminalNo = config.TerminalNo;
  const struct {
    const char* name;
    bool configured;
    const char* battery;
    const char* externalPower;
    int level;
    int result;
  } cases[] = {
      {"all well", true, "4", "1", 0, 0},
      {"not set up", false, "4", "1", 0, POS_NOT_CONFIGURED},
      {"not set up, the set-up left out", false, "4", "1", -1, 0},
      {"not set up and on a low battery: the set-up is checked first", false, "-1", "0", 0, POS_NOT_CONFIGURED},
      {"on a low battery", true, "-1", "0", 0, POS_BATTERY_LOW},
      {"on a failing battery", true, "-2", "0", 0, POS_BATTERY_LOW},
      {"on a low battery, the battery left out", true, "-1", "0", 3, 0},
      {"on a low battery, all checks at a level above 3", true, "-1", "0", 4, POS_BATTERY_LOW},
      {"a low battery on external power", true, "-1", "1", 0, 0},
  };
  for (const auto& c : cases) {
    setField(config.TerminalNo, c.configured ? terminalNo.c_str() : "");
    termsdk::setDeviceValue("POWER", "Battery", c.battery);
    termsdk::setDeviceValue("POWER", "ExternalPower", c.externalPower);
    EXPECT_EQ(isPOSstateOK(c.level), c.result) << c.name;
  }
  setField(config.TerminalNo, terminalNo.c_str());
  termsdk::setDeviceValue("POWER", "Battery", "4");
  termsdk::setDeviceValue("POWER", "ExternalPower", "1");
}

}  // namespace
