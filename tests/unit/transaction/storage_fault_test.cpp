// A storage that refuses a write (without a power cut) at every write of a purchase, a bill payment
// and a top-up in turn, and a storage that fills up once the request has left, against a real
// acquirer-sim: nothing leaves without its row saying so, nothing is advised or printed as approved
// that the row does not hold, and after recovery the card is charged once or not at all.
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "core/faults.h"
#include "core/ui_message_ids.h"
#include "host_fixture.h"
#include "transaction/customer.h"
#include "transaction/recovery.h"

namespace {

using hosttest::countOf;
using hosttest::ticketCount;
using termsdk::faults::Countdown;

struct Service {
  const char* name;
  int type;
  int receiptKind;
  const char* amount;
  void (*fill)();
};

void purchaseFields() {}
void billFields() {
  setField(currentTransaction.BillId, "912345610");
  setField(currentTransaction.PaymentId, "12530260");
}
void topupFields() {
  setField(currentTransaction.voucherCode, "9914");
  setField(currentTransaction.CellphonNumber, "09121234567");
}

const Service kServices[] = {
    {"purchase", TT_PURCHASE, RECEIPT_PURCHASE, "120000", purchaseFields},
    {"bill", TT_BILL_PAYMENT, RECEIPT_BILL_PAYMENT, "125000", billFields},
    {"topup", TT_TOPUP, RECEIPT_TOPUP, "20000", topupFields},
};

// The STANs of the requests of one MTI the host logged after `from`, balance inquiries (the
// test's own look at the card) left out.
std::vector<std::string> stansOf(const std::string& log, size_t from, const char* mti) {
  std::vector<std::string> stans;
  const std::string key = std::string(" mti=") + mti + " stan=";
  for (size_t at = log.find(key, from); at != std::string::npos; at = log.find(key, at + 1)) {
    const size_t stanAt = at + key.size();
    if (log.compare(stanAt + 6, 11, " pc=310000 ") == 0) continue;
    stans.push_back(log.substr(stanAt, 6));
  }
  return stans;
}

// The stored status of the row with this STAN; -1 when there is none.
int statusOfStan(const std::string& stan) {
  if (findTransactionByStan(stan.c_str(), static_cast<int>(stan.size())) != SDK_DB_OK) return -1;
  return currentTransaction.Status;
}

bool approvalStored(int status) {
  return status == TS_REQUEST_SUCCEED || status == TS_REQUEST_SUCCEED_PRINT || status == TS_REQUEST_SUCCEED_FINALIZED;
}

std::string uiMessageTextOf(int id) {
  char text[MESSAGE_TEXT_SIZE] = {0};
  getUiMessage(id, text);
  return text;
}

class StorageFault : public hosttest::HostFixture, public ::testing::WithParamInterface<Service> {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    ASSERT_EQ(linkUp(), 1);
    ASSERT_EQ(doTransaction(TT_LOGON), 0);
    remoteDisconnectX();
  }
  void TearDown() override {
    disarm();
    HostFixture::TearDown();
  }
  static void disarm() {
    for (Countdown c : {Countdown::FailDbWrite, Countdown::FailIniWrite, Countdown::StorageFullAt})
      termsdk::faults::arm(c, 0);
  }

  // One run of the service as the customer menu runs it, with the storage fault armed by `arm`.
  // Checks everything the trial left, then lets recovery finish it with a healthy storage.
  // The number of writes of the `counted` kind the run made.
  template <typename Arm>
  long trial(const Service& s, Arm arm, const std::string& label, Countdown counted = Countdown::FailDbWrite) {
    SCOPED_TRACE(label);
    const auto before = balances();
    const size_t logFrom = sim.log().size();
    const int ticketsFrom = ticketCount();
    const long writesFrom = termsdk::faults::counted(counted);
    EXPECT_EQ(linkUp(), 1);
    card(s.amount);
    s.fill();
    arm();
    int r = doTransaction(s.type);
    customerCompleteTransaction(r, s.receiptKind, UI_MSG_CONNECTION_ERROR, 0);
    const long writes = termsdk::faults::counted(counted) - writesFrom;
    disarm();

    const std::string log = sim.log();
    const std::vector<std::string> sent = stansOf(log, logFrom, "0200");
    EXPECT_LE(sent.size(), 1u) << log;
    const std::string stan = sent.empty() ? "" : sent[0];
    // Nothing leaves without its row at "sending" or later.
    const int left = stan.empty() ? -1 : statusOfStan(stan);
    if (!stan.empty()) {
      EXPECT_NE(left, -1) << "a request on the host's ledger has no row";
      EXPECT_NE(left, TS_BUILD_REQUEST) << "a request left while its row says it never did";
    }
    // No advice for an approval the row does not hold as printed.
    if (!stansOf(log, logFrom, "0220").empty()) {
      EXPECT_TRUE(left == TS_REQUEST_SUCCEED_PRINT || left == TS_REQUEST_SUCCEED_FINALIZED) << "advised at " << left;
    }
    // No approval receipt for an approval the row does not hold: all that may print is the reversal
    // notice (headed by message 1).
    if (!approvalStored(left)) {
      for (const std::string& text : hosttest::ticketTextsAfter(ticketsFrom))
        EXPECT_NE(text.find(uiMessageTextOf(1)), std::string::npos) << "printed at " << left << ":\n" << text;
    }

    // Recovery with the storage well again: charged once with the row approved, or not at all.
    remoteDisconnectX();
    checkLastTransactionStatus(1);
    const int settled = stan.empty() ? -1 : statusOfStan(stan);
    const auto after = balances();
    const long long amount = std::atoll(s.amount);
    if (settled == TS_REQUEST_SUCCEED_FINALIZED) {
      EXPECT_EQ(after.first, before.first - amount);
    } else if (s.type != TT_TOPUP) {
      EXPECT_EQ(after.first, before.first) << "charged with the row at " << settled;
    } else {
      EXPECT_TRUE(after.first == before.first || after.first == before.first - amount);
    }
    EXPECT_TRUE(settled == -1 || settled == TS_BUILD_REQUEST || settled == TS_REQUEST_SUCCEED_FINALIZED ||
                settled == TS_REQUEST_REVERSE_FINALIZED)
        << "left at " << settled;
    // A trace number is never issued to two requests: a reversal names its transaction by it.
    std::set<std::string> seen;
    const std::string key = " mti=0200 stan=";
    const std::string all = sim.log();
    for (size_t at = all.find(key); at != std::string::npos; at = all.find(key, at + 1))
      EXPECT_TRUE(seen.insert(all.substr(at + key.size(), 6)).second) << "STAN issued twice:\n" << all;
    const std::string ledger = sim.ledgerLine();
    EXPECT_EQ(ledger.rfind("consistent", 0), 0u) << ledger;
    if (s.type != TT_TOPUP) {
      EXPECT_NE(ledger.find("open=0"), std::string::npos) << ledger;
    }
    return writes;
  }
};

// The Nth database write, then the Nth settings-file write, of the service refused, N from 1
// until the service runs whole.
TEST_P(StorageFault, EveryWriteOfTheServiceRefusedInTurn) {
  const Service& s = GetParam();
  const struct {
    Countdown fault;
    const char* what;
  } kinds[] = {{Countdown::FailDbWrite, "database"}, {Countdown::FailIniWrite, "settings-file"}};
  for (const auto& kind : kinds) {
    for (int n = 1;; ++n) {
      const Countdown fault = kind.fault;
      long writes = trial(s, [fault, n] { termsdk::faults::arm(fault, n); },
                          std::string(s.name) + ": " + kind.what + " write " + std::to_string(n) + " refused", fault);
      if (HasFatalFailure() || writes < n || n > 40) break;
    }
  }
}

// A trace number whose step was refused used to go out anyway and be issued again to the next
// request.
TEST_P(StorageFault, ARefusedTraceNumberIsNeverSentTwice) {
  const Service& s = GetParam();
  trial(s, [] { termsdk::faults::arm(Countdown::FailDbWrite, 1); }, "the trace number not stored");
  trial(s, [] {}, "the next request");
}

// Before the request leaves the terminal stores its trace number, its row and the row's step to
// "sending".
constexpr int kWritesBeforeTheSend = 3;

// The storage full from the first write after the request left (the case where the host approved,
// the terminal advised, showed nothing and recovery later reversed the sale it had confirmed):
// the approval is neither shown, printed nor advised; it is reversed at once, the screen says the
// storage failed, and recovery reverses it again at the next start.
TEST_P(StorageFault, StorageFullOnceTheRequestLeft) {
  const Service& s = GetParam();
  size_t logFrom = sim.log().size();
  trial(s, [] { termsdk::faults::arm(Countdown::StorageFullAt, kWritesBeforeTheSend); }, "full before the send");
  EXPECT_TRUE(stansOf(sim.log(), logFrom, "0200").empty()) << "nothing leaves when its step cannot be stored";

  logFrom = sim.log().size();
  const int ticketsFrom = ticketCount();
  trial(s, [] { termsdk::faults::arm(Countdown::StorageFullAt, kWritesBeforeTheSend + 1); }, "full after the send");
  const std::string log = sim.log().substr(logFrom);
  EXPECT_EQ(stansOf(log, 0, "0200").size(), 1u) << log;
  EXPECT_TRUE(stansOf(log, 0, "0220").empty()) << log;
  const int reversals = s.type == TT_TOPUP ? 0 : 2;   // at once, and again by recovery
  EXPECT_EQ(stansOf(log, 0, "0400").size(), static_cast<size_t>(reversals)) << log;
  for (const std::string& text : hosttest::ticketTextsAfter(ticketsFrom))
    EXPECT_NE(text.find(uiMessageTextOf(1)), std::string::npos) << "only reversal notices print:\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Services, StorageFault, ::testing::ValuesIn(kServices),
                         [](const ::testing::TestParamInfo<Service>& info) { return std::string(info.param.name); });

}  // namespace
