// A terminal in-process with the desktop SDK, its link pointed at a real acquirer-sim on
// loopback, configured and set to print every receipt at once: the ground the driver and
// recovery tests stand on.
#ifndef PAYTERM_TEST_TRANSACTION_HOST_FIXTURE_H
#define PAYTERM_TEST_TRANSACTION_HOST_FIXTURE_H

#include <gtest/gtest.h>

#include <sdk.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comm/comm.h"
#include "core/messages.h"
#include "core/settings.h"
#include "sim_harness.h"
#include "storage/database.h"
#include "storage/status_store.h"
#include "transaction/driver.h"

namespace hosttest {

using acqtest::SimProcess;

inline int ticketCount() {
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

// The transcripts of the tickets printed after the first `since`, oldest first.
inline std::vector<std::string> ticketTextsAfter(int since) {
  std::vector<std::string> names;
  if (DIR* d = opendir(paytest::rootPath("printer").c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> texts;
  for (size_t i = static_cast<size_t>(since); i < names.size(); ++i) {
    std::ifstream in(paytest::rootPath("printer/" + names[i]));
    std::stringstream text;
    text << in.rdbuf();
    texts.push_back(text.str());
  }
  return texts;
}

// A text as the receipts show it in the terminal's language (Persian digits in Persian).
inline std::string shown(const std::string& text) {
  char out[256] = {0};
  localizeDigits(text.c_str(), out);
  return out;
}

// A mark in the terminal's trace; since() is what was traced after it. The file kept by the last
// rotation is read first, so a rotation between the mark and the reading loses nothing.
class TraceMark {
 public:
  TraceMark() {
    static int count = 0;
    mark_ = "[test mark " + std::to_string(++count) + "]";
    SdkDebugTrace("TST", "host_fixture.h", "TraceMark", __LINE__, "%s", mark_.c_str());
  }
  std::string since() const {
    std::stringstream text;
    for (const char* name : {"trace.log.1", "trace.log"}) {
      std::ifstream in(paytest::rootPath(name));
      if (in) text << in.rdbuf();
    }
    std::string all = text.str();
    size_t at = all.rfind(mark_);
    return at == std::string::npos ? "" : all.substr(at);
  }

 private:
  std::string mark_;
};

inline int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class HostFixture : public ::testing::Test {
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
  // No rows, and the terminal logged on: the working keys a financial request needs.
  void loggedOnWithoutRows() {
    ASSERT_EQ(deleteAllTransactions(), 1);
    ASSERT_EQ(linkUp(), 1);
    ASSERT_EQ(doTransaction(TT_LOGON), 0);
    remoteDisconnectX();
  }
  // A purchase the host approved and holds, its row then set to the given status and code with
  // the mark recovery reads (0, 1 or 2): what a power cut at that step leaves.
  void heldPurchaseAt(int status, const char* code, int mark) {
    card("130000");
    ASSERT_EQ(linkUp(), 1);
    ASSERT_EQ(doTransaction(TT_PURCHASE), 0);
    remoteDisconnectX();
    ASSERT_EQ(getLastTransaction(), SDK_DB_OK);
    currentTransaction.Status = status;
    setField(currentTransaction.ResponseCode, code);
    ASSERT_EQ(updateTransaction(), SDK_DB_OK);
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
    updateSettingKeyValue("MISC", "IncompleteTransaction", std::to_string(mark).c_str());
    setting.IncompleteTransaction = mark;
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
    if (result <= RESULT_NO_LINK) return result;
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

}  // namespace hosttest

#endif
