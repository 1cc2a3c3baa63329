// The simulator as a terminal meets it: logon and keys, purchases held, advised and reversed,
// refusals, PIN tries, balance inquiries and the services, over real frames on a loopback port.
#include <gtest/gtest.h>

#include <cstring>

#include "security/builtin_keys.h"
#include "sim_harness.h"

using namespace acqtest;

namespace {

class AcquirerHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ready()) << sim.log();
    injectKeys(kSerial);
  }
  SimProcess sim;
  Term term{sim};
};

std::string element(const std::string& field, const char* tag) {
  auto elements = acquirer::readElements(field);
  const std::string* v = acquirer::findElement(elements, tag);
  return v ? *v : "<none>";
}

}  // namespace

TEST_F(AcquirerHost, LogonAnswerCarriesKeysTheTerminalAccepts) {
  // A PIN key that is still the clearing key forces a logon.
  unsigned char master[16], cryptogram[16], kcv[4];
  unsigned char a[16], b[16];
  generateDefaultKeys(kSerial, a, b);
  std::memcpy(master, a, 16);
  ASSERT_TRUE(crypto::desEcb(master, 16, true, security::kClearingKey, cryptogram, 16));
  ASSERT_EQ(writeWorkingKeyEx(PIN_INDEX, 16, cryptogram, kcv), SDK_OK);
  ASSERT_EQ(checkForceLogon(), 1);

  Fields answer;
  std::string raw;
  ASSERT_TRUE(term.exchange(term.logon(), answer, &raw));
  // The terminal checks the MAC of the whole answer before it unpacks it, with the MAC key it holds.
  unsigned char mac[8];
  ASSERT_EQ(getMac(reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()) - 8, 16, mac), 0);
  EXPECT_EQ(std::memcmp(mac, raw.data() + raw.size() - 8, 8), 0);
  EXPECT_EQ(answer.get(0), "0810");
  EXPECT_EQ(answer.get(39), "00");
  EXPECT_EQ(answer.get(12).size(), 6u);
  EXPECT_EQ(answer.get(13).size(), 8u);
  // Merchant data: name and address in the host code page (hex), phone and postal code as text.
  std::string f48 = answer.get(48);
  EXPECT_EQ(element(f48, "MPN"), "02166012345");
  EXPECT_EQ(element(f48, "SH0"), "1419963111");
  EXPECT_EQ(element(f48, "MCN").substr(0, 8), "E9A4F8A9");  // the first letters of the name
  EXPECT_NE(element(f48, "ADD"), "<none>");

  const char* tags[] = {"MCK", "PNK", "DTK"};
  int slots[] = {MAC_INDEX, PIN_INDEX, DTK_INDEX};
  for (int i = 0; i < 3; ++i) {
    std::string hex = element(answer.get(63), tags[i]), bytes;
    ASSERT_TRUE(crypto::parseHex(hex, bytes) && bytes.size() == 16) << tags[i] << " " << hex;
    ASSERT_EQ(writeWorkingKeyEx(slots[i], 16, reinterpret_cast<const unsigned char*>(bytes.data()), kcv), SDK_OK);
  }
  EXPECT_EQ(checkForceLogon(), 0);
  // Both ends now share the new MAC and PIN keys.
  EXPECT_EQ(term.code(term.financial("1000")), "00");
}

TEST_F(AcquirerHost, PurchaseIsHeldThenConfirmedByItsAdvice) {
  Fields purchase = term.financial("120000"), answer;
  ASSERT_EQ(term.code(purchase, &answer), "00");
  std::string rrn = answer.get(37);
  EXPECT_EQ(rrn.size(), 12u);
  EXPECT_EQ(answer.get(11), purchase.get(11));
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
  Fields purchase = term.financial("70000");
  ASSERT_EQ(term.code(purchase), "00");
  EXPECT_EQ(term.code(term.reversal(purchase)), "00");
  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance, kCardBalance));
  EXPECT_EQ(term.code(term.reversal(purchase)), "00");  // duplicate: done, nothing changes
  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance, kCardBalance));

  Fields neverSent = term.financial("70000");
  EXPECT_EQ(term.code(term.reversal(neverSent)), "25");
  EXPECT_EQ(term.code(term.advice(neverSent, "100000000099")), "25");
  // A confirmed purchase that is reversed is paid back.
  Fields second = term.financial("30000"), answer;
  ASSERT_EQ(term.code(second, &answer), "00");
  ASSERT_EQ(term.code(term.advice(second, answer.get(37))), "00");
  ASSERT_EQ(term.code(term.reversal(second)), "00");
  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance, kCardBalance));
  EXPECT_EQ(sim.ledgerLine(), "consistent open=0 confirmed=0 reversed=2");
}

TEST_F(AcquirerHost, RefusalsLeaveTheLedgerAlone) {
  struct Case {
    const char* name;
    Fields request;
    const char* code;
  };
  Term stranger(sim, "99999999");
  Term wrongSerial(sim, kTerminal, "G3D000000002");
  Fields badMac = term.financial("1000");
  std::vector<Case> cases = {
      {"insufficient funds", term.financial("5000001"), "51"},
      {"wrong PIN", term.financial("1000", kCard, "1235"), "55"},
      {"unknown card", term.financial("1000", "6037990000000019", "1234"), "14"},
      {"blocked card", term.financial("1000", "5892101234567890", "1111"), "62"},
      {"expired card", term.financial("1000", "6274121234567891", "2222"), "54"},
      {"zero amount", term.financial("0"), "13"},
      {"unknown processing code", term.financial("1000", kCard, kPin, "990000"), "12"},
      {"unknown terminal", stranger.financial("1000"), "03"},
      {"serial of another terminal", wrongSerial.financial("1000"), "03"},
  };
  for (auto& c : cases) {
    Term& sender = std::string(c.name) == "unknown terminal" ? stranger
                   : std::string(c.name) == "serial of another terminal" ? wrongSerial
                                                                       : term;
    EXPECT_EQ(sender.code(c.request), c.code) << c.name;
  }
  // A MAC that does not verify is answered, with 63.
  std::string frame = terminalFrame(badMac);
  frame.back() ^= 0x01;
  Fields answer;
  ASSERT_TRUE(term.exchangeFrame(frame, answer));
  EXPECT_EQ(answer.get(39), "63");

  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance, kCardBalance));
  EXPECT_EQ(sim.ledgerLine(), "consistent open=0 confirmed=0 reversed=0");
}

TEST_F(AcquirerHost, ThirdWrongPinIs75AndLocksTheCard) {
  const char* pan = "6219861012345678";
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
  EXPECT_EQ(term.code(term.balance(kCard, "4321")), "55");
}

TEST_F(AcquirerHost, BillsVouchersAndTopUps) {
  std::string water, bill;
  acquirer::appendElement(bill, "BID", "912345610");
  acquirer::appendElement(bill, "BPI", "12530260");
  Fields answer;
  ASSERT_EQ(term.code(term.financial("125000", kCard, kPin, "170000", bill), &answer), "00");
  EXPECT_EQ(element(answer.get(48), "BON"), "8D9220F820E990ADF19092");  // the water organisation
  std::string badBill;
  acquirer::appendElement(badBill, "BID", "912345611");
  acquirer::appendElement(badBill, "BPI", "12530260");
  EXPECT_EQ(term.code(term.financial("125000", kCard, kPin, "170000", badBill)), "12");
  EXPECT_EQ(term.code(term.financial("126000", kCard, kPin, "170000", bill)), "13");

  std::string voucher;
  acquirer::appendElement(voucher, "EOC", "9912");
  ASSERT_EQ(term.code(term.financial("20000", kCard, kPin, "190000", voucher), &answer), "00");
  std::string f48 = answer.get(48), sealed;
  EXPECT_EQ(element(f48, "ESC").size(), 16u);
  EXPECT_EQ(element(f48, "ERA"), "*140*#PIN#");
  ASSERT_TRUE(crypto::parseHex(element(f48, "EPC"), sealed) && sealed.size() == 16);
  // The terminal opens the voucher PIN with its data key, eight bytes at a time.
  unsigned char clear[17] = {0};
  for (int half = 0; half < 2; ++half)
    ASSERT_EQ(sdkPEDWkDes(DTK_INDEX, SDK_PED_DES_TRIPLE, SDK_PED_DECRYPT,
                          reinterpret_cast<const unsigned char*>(sealed.data()) + 8 * half, clear + 8 * half),
              SDK_OK);
  std::string pin(reinterpret_cast<char*>(clear));
  EXPECT_EQ(pin.size(), 16u);
  EXPECT_EQ(pin.find_first_not_of("0123456789"), std::string::npos) << pin;
  EXPECT_EQ(term.code(term.financial("30000", kCard, kPin, "190000", voucher)), "13");

  std::string topup, badPhone;
  acquirer::appendElement(topup, "EOC", "9914");
  acquirer::appendElement(topup, "TPN", "09121234567");
  acquirer::appendElement(badPhone, "EOC", "9914");
  acquirer::appendElement(badPhone, "TPN", "0912123");
  EXPECT_EQ(term.code(term.financial("50000", kCard, kPin, "180000", topup)), "00");
  EXPECT_EQ(term.code(term.financial("50000", kCard, kPin, "180000", badPhone)), "12");
  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance, kCardBalance - 125000 - 20000 - 50000));
  EXPECT_EQ(sim.ledgerLine(), "consistent open=3 confirmed=0 reversed=0");
}
