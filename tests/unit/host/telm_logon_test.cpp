// The logon answer: MAC check before anything is believed, merchant data into config, the three
// working keys into the PIN pad with their check values.
#include "host/host_messages.h"
#include "security/builtin_keys.h"
#include "telm_test_support.h"

using namespace telmtest;

namespace {

const std::string kNewMacKey = bytes("0123456789ABCDEF0123456789ABCDEF");
const std::string kNewPinKey = bytes("89ABCDEF0123456789ABCDEF01234567");
const std::string kNewDataKey = bytes("13579BDF02468ACE13579BDF02468ACE");

std::string keysField() {
  return "32MCK" + hex(underMaster(kNewMacKey)) + "32PNK" + hex(underMaster(kNewPinKey)) +
         "32DTK" + hex(underMaster(kNewDataKey));
}

// "08MCN9220A2F2" and friends: name and address in the host's code page, phone and postal code.
const std::string kMerchantData =
    "08MCN9220A2F2" "04ADD92A2" "11MPN02112345678" "10SH01234567890";

std::string logonAnswer(const std::string& mti, const std::string& code, const std::string& macKey,
                        const std::string& keys = keysField()) {
  return answer({{0, mti}, {3, "250000"}, {12, "093015"}, {13, "20230101"}, {39, code},
                 {48, kMerchantData}, {63, keys}},
                macKey);
}

class TelmLogon : public TelmTerminal {
 protected:
  void SetUp() override {
    TelmTerminal::SetUp();
    // The PIN key is still the clearing key: a logon is due.
    std::string clearing(reinterpret_cast<const char*>(security::kClearingKey), 16);
    ASSERT_EQ(writeWorkingKeyEx(PIN_INDEX, 16, u8(underMaster(clearing)), kcv_), SDK_OK);
    ASSERT_EQ(checkForceLogon(), 1);
    readConfig();
  }
  static std::string slotKcv(int slot) {
    unsigned char kcv[4];
    EXPECT_EQ(generateKCV(1, slot, kcv), 0);
    return std::string(reinterpret_cast<char*>(kcv), 3);
  }
  static std::string kept(const unsigned char* kcv) {
    return std::string(reinterpret_cast<const char*>(kcv), 3);
  }
  unsigned char kcv_[4];
};

int parseLogon(const std::string& frame) {
  return parseLogonTransaction(u8(frame), static_cast<int>(frame.size()));
}

TEST_F(TelmLogon, GoodMacInstallsKeysAndMerchantData) {
  ASSERT_EQ(parseLogon(logonAnswer("0810", "00", kMacKey)), 0);

  EXPECT_EQ(checkForceLogon(), 0);
  EXPECT_EQ(hex(slotKcv(MAC_INDEX)), hex(kcvOf(kNewMacKey)));
  EXPECT_EQ(hex(slotKcv(PIN_INDEX)), hex(kcvOf(kNewPinKey)));
  EXPECT_EQ(hex(slotKcv(DTK_INDEX)), hex(kcvOf(kNewDataKey)));

  EXPECT_EQ(hex(std::string(reinterpret_cast<char*>(config.DataKeyKcv), 3)),
            hex(kcvOf(kNewDataKey)));

  // Neither the keys nor their cryptograms reach the trace.
  std::string trace = readTrace();
  for (const std::string& key : {kNewMacKey, kNewPinKey, kNewDataKey}) {
    EXPECT_EQ(trace.find(hex(key)), std::string::npos);
    EXPECT_EQ(trace.find(hex(underMaster(key))), std::string::npos);
  }

  // What config holds survives a re-read from the database.
  config = ConfigRecord{};
  ASSERT_EQ(readConfig(), 0);
  EXPECT_EQ(hex(kept(config.MacKeyKcv)), hex(kcvOf(kNewMacKey)));
  EXPECT_EQ(hex(kept(config.PinKeyKcv)), hex(kcvOf(kNewPinKey)));
  EXPECT_STREQ(config.MerchantName, "ب د");
  EXPECT_STREQ(config.MerchantAddress, "بد");
  EXPECT_STREQ(config.MerchantPhone, "02112345678");
  EXPECT_STREQ(config.MerchantPostalCode, "1234567890");
  EXPECT_STREQ(config.TerminalNo, "12345678");
  EXPECT_STREQ(currentTransaction.ResponseCode, "00");
  std::string clock = clockText();
  EXPECT_GE(clock, "20230101093015");
  EXPECT_LE(clock, "20230101093025");

  // The next request is MACed with the new key.
  fillPurchase();
  unsigned char frame[HOST_BUFFER_SIZE];
  std::string message = unframe(frame, getPurchaseTransaction(frame, sizeof frame));
  ASSERT_GT(message.size(), 8u);
  EXPECT_EQ(hex(message.substr(message.size() - 8)),
            hex(macOf(kNewMacKey, message.substr(0, message.size() - 8))));
}

// Answers that must not change a key: the MAC, the message type, the code or a key value is wrong.
TEST_F(TelmLogon, RefusedAnswersWriteNoKey) {
  std::string wrongMac = logonAnswer("0810", "00", kMacKey);
  wrongMac[wrongMac.size() - 1] ^= 0x01;
  std::string tampered = logonAnswer("0810", "00", kMacKey);
  tampered[tampered.find("1234567890")] = '9';  // a byte under the MAC
  struct Case {
    const char* name;
    std::string frame;
    int result;
  } cases[] = {
      {"wrong MAC", wrongMac, TELM_BAD_MAC},
      {"tampered body", tampered, TELM_BAD_MAC},
      {"MAC under another key", logonAnswer("0810", "00", kNewMacKey), TELM_BAD_MAC},
      {"message type 0800", logonAnswer("0800", "00", kMacKey), TELM_NO_RESPONSE},
      {"declined", logonAnswer("0810", "55", kMacKey), 55},
      {"shorter than a MAC", frame("0810123"), TELM_NO_RESPONSE},
      {"keys not 32 hex digits",
       logonAnswer("0810", "00", kMacKey,
                   "31MCK" + hex(underMaster(kNewMacKey)).substr(1) + "32PNKXX" +
                       hex(underMaster(kNewPinKey)).substr(2)),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setField(config.MerchantName, "before");
    EXPECT_EQ(parseLogon(c.frame), c.result);
    EXPECT_EQ(hex(slotKcv(MAC_INDEX)), hex(kcvOf(kMacKey)));
    EXPECT_EQ(checkForceLogon(), 1);
    if (c.result < 0) {
      EXPECT_STREQ(config.MerchantName, "before");
    }
  }
}

}  // namespace
