// The simulator as a terminal meets it: logon and keys, purchases held, advised and reversed,
// refusals, PIN tries, balance inquiries and the services, over real frames on a loopback port,
// built and read by the terminal's own host dialect.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

#include "security/builtin_keys.h"
#include "sim_harness.h"

using namespace acqtest;

namespace {

class AcquirerHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ready()) << sim.log();
    terminalReady();
  }
  SimProcess sim;
  Term term{sim};
};

}  // namespace

TEST_F(AcquirerHost, LogonAnswerCarriesKeysTheTerminalAccepts) {
  // A PIN key that is still the clearing key forces a logon.
  unsigned char a[16], b[16], cryptogram[16], kcv[4];
  generateDefaultKeys(kSerial, a, b);
  ASSERT_TRUE(crypto::desEcb(a, 16, true, security::kClearingKey, cryptogram, 16));
  ASSERT_EQ(writeWorkingKeyEx(PIN_INDEX, 16, cryptogram, kcv), SDK_OK);
  ASSERT_EQ(checkForceLogon(), 1);

  Fields answer;
  // The terminal's parser checks the MAC, takes the merchant data and writes the three keys.
  ASSERT_EQ(term.code(term.logon(), &answer), "00");
  EXPECT_EQ(answer.get(0), "0810");
  EXPECT_EQ(checkForceLogon(), 0);
  EXPECT_STREQ(config.MerchantName, "فروشگاه نمونه");
  EXPECT_STREQ(config.MerchantAddress, "تهران خیابان آزادی پلاک ۱۲");
  EXPECT_STREQ(config.MerchantPhone, "02166012345");
  EXPECT_STREQ(config.MerchantPostalCode, "1419963111");
  // Both ends now share the new MAC and PIN keys, and the new ones differ from the injected.
  EXPECT_EQ(term.code(term.financial("1000")), "00");
  unsigned char injectedPinKcv[3];
  ASSERT_TRUE(crypto::desEcb(a, 16, false, b, cryptogram, 16));
  ASSERT_TRUE(crypto::checkValue(cryptogram, 16, injectedPinKcv, 3));
  EXPECT_NE(std::memcmp(config.PinKeyKcv, injectedPinKcv, 3), 0);
}

TEST_F(AcquirerHost, PurchaseIsHeldThenConfirmedByItsAdvice) {
  Request purchase = term.financial("120000");
  Fields answer;
  ASSERT_EQ(term.code(purchase, &answer), "00");
  std::string rrn = currentTransaction.RRN;
  EXPECT_EQ(rrn.size(), 12u);
  EXPECT_EQ(answer.get(11), purchase.record.StanNo);
  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance, kCardBalance - 120000));
  EXPECT_EQ(sim.ledgerLine(), "consistent open=1 confirmed=0 reversed=0");

  EXPECT_EQ(term.code(term.advice(purchase, rrn)), "00");
  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance - 120000, kCardBalance - 120000));
  // A repeated advice is answered as done and changes nothing.
  EXPECT_EQ(term.code(term.advice(purchase, rrn)), "00");
  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance - 120000, kCardBalance - 120000));
  EXPECT_EQ(sim.ledgerLine(), "consistent open=0 confirmed=1 reversed=0");
}

TEST_F(AcquirerHost, ReversalReleasesTheHoldOnceAndUnknownOriginalsAre25) {
  Request purchase = term.financial("70000");
  ASSERT_EQ(term.code(purchase), "00");
  EXPECT_EQ(term.code(term.reversal(purchase)), "00");
  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance, kCardBalance));
  EXPECT_EQ(term.code(term.reversal(purchase)), "00");  // duplicate: done, nothing changes
  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance, kCardBalance));

  Request neverSent = term.financial("70000");
  EXPECT_EQ(term.code(term.reversal(neverSent)), "25");
  EXPECT_EQ(term.code(term.advice(neverSent, "100000000099")), "25");
  // A confirmed purchase that is reversed is paid back.
  Request second = term.financial("30000");
  ASSERT_EQ(term.code(second), "00");
  ASSERT_EQ(term.code(term.advice(second, currentTransaction.RRN)), "00");
  ASSERT_EQ(term.code(term.reversal(second)), "00");
  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance, kCardBalance));
  EXPECT_EQ(sim.ledgerLine(), "consistent open=0 confirmed=0 reversed=2");
}

TEST_F(AcquirerHost, RefusalsLeaveTheLedgerAlone) {
  Term stranger(sim, "99999999");
  Term wrongSerial(sim, kTerminal, "G3D000000002");
  struct Case {
    const char* name;
    Term& sender;
    Request request;
    const char* code;
  };
  Case cases[] = {
      {"insufficient funds", term, term.financial("5000001"), "51"},
      {"wrong PIN", term, term.financial("1000", kCard, "1235"), "55"},
      {"unknown card", term, term.financial("1000", "6037990000000019", "1234"), "14"},
      {"blocked card", term, term.financial("1000", "5892101234567895", "1111"), "62"},
      {"expired card", term, term.financial("1000", "6274121234567899", "2222"), "54"},
      {"zero amount", term, term.financial("0"), "13"},
      {"unknown processing code", term, term.financial("1000", kCard, kPin, "990000"), "12"},
      {"unknown terminal", stranger, stranger.financial("1000"), "03"},
      {"serial of another terminal", wrongSerial, wrongSerial.financial("1000"), "03"},
  };
  for (auto& c : cases) EXPECT_EQ(c.sender.code(c.request), c.code) << c.name;
  // A MAC that does not verify is answered, with 63.
  Request badMac = term.financial("1000");
  badMac.frame.back() ^= 0x01;
  EXPECT_EQ(term.code(badMac), "63");

  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance, kCardBalance));
  EXPECT_EQ(sim.ledgerLine(), "consistent open=0 confirmed=0 reversed=0");
}

TEST_F(AcquirerHost, ThirdWrongPinIs75AndLocksTheCard) {
  const char* pan = "6219861012345673";
  EXPECT_EQ(term.code(term.financial("1000", pan, "0000")), "55");
  EXPECT_EQ(term.code(term.financial("1000", pan, "0000")), "55");
  EXPECT_EQ(term.code(term.financial("1000", pan, "0000")), "75");
  EXPECT_EQ(term.code(term.financial("1000", pan, "4321")), "75");
  // A correct PIN before the third try clears the count.
  EXPECT_EQ(term.code(term.financial("1000", kCard, "9999")), "55");
  EXPECT_EQ(term.code(term.financial("1000", kCard, "9999")), "55");
  EXPECT_EQ(term.code(term.financial("1000")), "00");
  EXPECT_EQ(term.code(term.financial("1000", kCard, "9999")), "55");
}

TEST_F(AcquirerHost, BalanceInquiryAnswersBothBalancesInField54) {
  ASSERT_EQ(term.code(term.financial("100000")), "00");
  Fields answer;
  ASSERT_EQ(term.code(term.balance(), &answer), "00");
  EXPECT_EQ(answer.get(54), "000005000000C000004900000");
  EXPECT_STREQ(currentTransaction.Balance, "5000000");
  EXPECT_STREQ(currentTransaction.BalanceAvailable, "4900000");
  EXPECT_EQ(term.code(term.balance(kCard, "4321")), "55");
}

TEST_F(AcquirerHost, BillsVouchersAndTopUps) {
  char bill[128] = "", badBill[128] = "";
  setBillBit48("912345610", "12530260", kVersion, bill, sizeof bill);
  setBillBit48("912345611", "12530260", kVersion, badBill, sizeof badBill);
  ASSERT_EQ(term.code(term.financial("125000", kCard, kPin, "170000", bill)), "00");
  EXPECT_STREQ(currentTransaction.PurchaseId, "آب و فاضلاب");  // the organisation's name, as printed
  EXPECT_EQ(term.code(term.financial("125000", kCard, kPin, "170000", badBill)), "12");
  EXPECT_EQ(term.code(term.financial("126000", kCard, kPin, "170000", bill)), "13");

  char voucher[64] = "";
  setVoucherBit48("9912", kVersion, voucher, sizeof voucher);
  ASSERT_EQ(term.code(term.financial("20000", kCard, kPin, "190000", voucher)), "00");
  // The terminal opened the voucher PIN with its data key.
  std::string serial = currentTransaction.BillId, pin = currentTransaction.PaymentId;
  EXPECT_EQ(serial.size(), 16u);
  EXPECT_EQ(pin.size(), 16u);
  EXPECT_EQ(pin.find_first_not_of("0123456789"), std::string::npos) << pin;
  EXPECT_STREQ(currentTransaction.PurchaseId, "*140*#PIN#");
  EXPECT_EQ(term.code(term.financial("30000", kCard, kPin, "190000", voucher)), "13");

  char topup[64] = "", badPhone[64] = "";
  setTopupBit48("9914", "09121234567", kVersion, topup, sizeof topup);
  setTopupBit48("9914", "0912123", kVersion, badPhone, sizeof badPhone);
  EXPECT_EQ(term.code(term.financial("50000", kCard, kPin, "180000", topup)), "00");
  EXPECT_EQ(term.code(term.financial("50000", kCard, kPin, "180000", badPhone)), "12");
  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance, kCardBalance - 125000 - 20000 - 50000));
  EXPECT_EQ(sim.ledgerLine(), "consistent open=3 confirmed=0 reversed=0");
}

// A step of the ledger that fails is answered 96 and logged, and leaves nothing half done. The
// wrong-PIN count used to be written without looking at the result: a count that was never stored
// gave a guesser unlimited tries while each was still answered 55.
TEST_F(AcquirerHost, LedgerFailuresAreAnswered96AndLogged) {
  struct Case {
    const char* name;
    const char* trigger;  // makes one statement of the ledger fail
    const char* pin;
    const char* logged;
  };
  const Case cases[] = {
      {"PIN failure count", "BEFORE UPDATE OF pin_failures ON cards", "9999", "ledger: counting PIN failures: refused"},
      {"hold record", "BEFORE INSERT ON txns", kPin, "ledger: recording a hold: refused"},
      {"held amount", "BEFORE UPDATE OF held ON cards", kPin, "ledger: holding the amount: refused"},
  };
  for (const auto& c : cases) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(sim.ledger.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    std::string sql = std::string("CREATE TRIGGER refuse ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    EXPECT_EQ(term.code(term.financial("1000", kCard, c.pin)), "96") << c.name;
    EXPECT_NE(sim.log().find(c.logged), std::string::npos) << c.name << "\n" << sim.log();
    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  // Nothing was held or counted: the next wrong PIN is the first.
  EXPECT_EQ(sim.ledgerLine(), "consistent open=0 confirmed=0 reversed=0");
  std::string text;
  sim.ledgerReport(text);
  EXPECT_NE(text.find("card 603799***7893 opening=5000000 balance=5000000 held=0 available=5000000 pin_failures=0"),
            std::string::npos)
      << text;
}

// An answer leaves only once its request's log line is written and its ledger change committed:
// looked at from outside the process the moment each answer arrives, both are already there.
TEST_F(AcquirerHost, AnswerLeavesAfterItsLogLineAndItsCommit) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(sim.ledger.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* held = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM txns WHERE stan = ?", -1, &held, nullptr), SQLITE_OK);
  for (int i = 0; i < 20; ++i) {
    Request purchase = term.financial("1000");
    ASSERT_EQ(term.code(purchase), "00") << i;
    std::string stan = purchase.record.StanNo;
    sqlite3_bind_text(held, 1, stan.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(held), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(held, 0), 1) << "purchase " << i << " was answered before its commit";
    sqlite3_reset(held);
    EXPECT_NE(sim.log().find("stan=" + stan + " "), std::string::npos)
        << "purchase " << i << " was answered before its log line";
  }
  sqlite3_finalize(held);
  sqlite3_close(db);
}
