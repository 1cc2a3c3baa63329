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
#include "sim_harness.h"
#include "storage/database.h"
#include "storage/transaction_status.h"
#include "transaction/driver.h"

namespace {

using acqtest::SimProcess;

int ticketCount() {
  int count = 0;
  if (DIR* d = opendir(paytest::rootPath("printer").c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) ++count;
    }
    closedir(d);
  }
  return count;
}

int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ready());
    acqtest::terminalReady();
    setField(config.TerminalNo, acqtest::kTerminal);
    setField(config.MerchantNo, acqtest::kMerchant);
    ASSERT_EQ(updateConfig(), SDK_DB_OK);
    // As start-up and the support menu leave setting.ini (the link set-up re-reads it).
    const char* const kKeys[][3] = {
        {"MISC", "SerialNo", acqtest::kSerial},   {"MISC", "HostConnectionType", "0"},
        {"RECEIT", "SupervisorCustomerReceit", "1"},   // no key waits: the customer copy prints at once
        {"RECEIT", "SupportMerchantReceit", "1"}, {"RECEIT", "SupportMerchantAutoPrint", "1"},
        {"MISC", "IncompleteTransaction", "0"},
    };
    for (const auto& k : kKeys) updateSettingKeyValue(k[0], k[1], k[2]);
    readSettingFile();
    pointLinkAt(sim.host.port);
    tickets = ticketCount();
    rows = getTransactionCount();
  }
  void TearDown() override { remoteDisconnectX(); }

  void pointLinkAt(int port) {
    updateSettingKeyValue("GPRS", "GprsIp", "127.0.0.1");
    updateSettingKeyValue("GPRS", "GprsPort", std::to_string(port).c_str());
    std::snprintf(setting.GprsIp, sizeof setting.GprsIp, "127.0.0.1");
    std::snprintf(setting.GprsPort, sizeof setting.GprsPort, "%d", port);
    ASSERT_EQ(gprsSetup(), 1);
  }
  // The link as the customer menu's thread leaves it.
  int linkUp() {
    connectionWanted.store(1);
    return remoteConnectX();
  }
  // The record a swipe, an amount and a PIN leave.
  void card(const std::string& amount, const std::string& pan = acqtest::kCard) {
    TransactionRecord& t = currentTransaction;
    t = TransactionRecord{};
    setField(t.PAN, pan.substr(0, 16));
    setField(t.Track2, pan + "D29121010000000000000");
    setField(t.ExpireDate, "2912");
    char price[16];
    std::snprintf(price, sizeof price, "%012lld", std::atoll(amount.c_str()));
    setField(t.Price, price);
    setField(t.PIN, acqtest::kPin);
  }
  // What a service does after the driver: receipts, then the advice or the final status.
  int completeService(int result, int receiptKind) {
    if (result <= DRIVER_NO_LINK) return result;
    managePrintReceit(currentTransaction, receiptKind);
    if (result != 0) {
      if (currentTransaction.Status == TS_REQUEST_FAILED_PRINT) updateTransactionStatus(TS_REQUEST_FAILED_PRINT, 1, result);
      return result;
    }
    remoteDisconnectX();
    connectionWanted.store(1);
    EXPECT_EQ(remoteConnectXSmax(82, 28), 1);
    return doTransaction(TT_APPROVE);
  }
  // The stored row of the last transaction.
  int storedStatus() {
    EXPECT_EQ(getLastTransaction(), SDK_DB_OK);
    return currentTransaction.Status;
  }
  void expectLedger(const std::string& line) { EXPECT_EQ(sim.ledgerLine(), line) << sim.log(); }
  std::pair<long long, long long> balances() {
    acqtest::Term term(sim);
    return term.balances();
  }

  SimProcess sim;
  int tickets = 0;
  int rows = 0;
};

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
};

const Case kCases[] = {
    {"declined", "", "100051", TT_PURCHASE, 51, TS_REQUEST_FAILED_FINALIZED, 1,
     "consistent open=0 confirmed=0 reversed=0", 0, true},
    {"no answer", "fault lost amount_suffix=701 mti=0200 action=noanswer", "100701", TT_PURCHASE, -4400,
     TS_REQUEST_REVERSE_FINALIZED, 1, "consistent open=0 confirmed=0 reversed=1", 1, true},
    {"answer without field 39", "", "100805", TT_PURCHASE, DRIVER_NO_RESPONSE_CODE, TS_REQUEST_REVERSE_FINALIZED, 1,
     "consistent open=0 confirmed=0 reversed=1", 1, true},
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
}

INSTANTIATE_TEST_SUITE_P(Branches, DriverCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST_F(Driver, NothingLeavesWithoutItsRow) {
  // The PIN block cannot be made for a card number of 12 digits: no row, nothing sent.
  ASSERT_EQ(linkUp(), 1);
  card("120000", "603799123456");
  EXPECT_EQ(doTransaction(TT_PURCHASE), DRIVER_PIN_FAILED);
  EXPECT_EQ(getTransactionCount(), rows);

  // The link never comes up (nothing listens on the port): no row, nothing sent.
  remoteDisconnectX();
  SimProcess gone;
  int deadPort = gone.host.port;
  gone.stop();
  pointLinkAt(deadPort);
  EXPECT_NE(linkUp(), 1);
  card("120000");
  EXPECT_EQ(doTransaction(TT_PURCHASE), DRIVER_NO_LINK);
  EXPECT_EQ(getTransactionCount(), rows);
  EXPECT_EQ(ticketCount(), tickets);
  EXPECT_EQ(sim.log().find("mti=0200"), std::string::npos);
  expectLedger("consistent open=0 confirmed=0 reversed=0");
}

}  // namespace
