// Whole key sets over the emulated PIN pad and the real database: clearing forces a logon whatever
// master key is kept, and the injected default keys are the ones the acquirer derives.
#include <gtest/gtest.h>

#include <sdk.h>

#include <cstring>
#include <string>

#include "bytes.h"
#include "ped/crypto.h"
#include "security/builtin_keys.h"
#include "security/pinpad.h"
#include "storage/database.h"
#include "terminal_root.h"

namespace crypto = termsdk::crypto;

namespace {

using paytest::hex;
using paytest::u8;

std::string kcvOf(const unsigned char* key) {
  uint8_t kcv[3];
  EXPECT_TRUE(crypto::checkValue(key, 16, kcv, 3));
  return hex(kcv, 3);
}

class KeyReset : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    ASSERT_EQ(loadDb(0), 0);
    readConfig();
  }
  // config as stored, not as left in memory.
  static ConfigRecord storedConfig() {
    std::memset(&config, 0, sizeof config);
    readConfig();
    return config;
  }
};

}  // namespace

TEST_F(KeyReset, ClearedKeysForceALogonAndTheirCheckValuesAreSaved) {
  const unsigned char keptMaster[16] = {0x13, 0x57, 0x9B, 0xDF, 0x02, 0x46, 0x8A, 0xCE,
                                        0xF1, 0xE2, 0xD3, 0xC4, 0xB5, 0xA6, 0x97, 0x88};
  struct Case {
    const char* name;
    int keepMaster;
    const unsigned char* master;  // what slot 0 holds afterwards
  } cases[] = {{"master cleared too", 0, security::kClearingKey},
               {"master kept", 1, keptMaster}};
  for (const auto& c : cases) {
    ASSERT_EQ(writeMasterKey(MASTER_INDEX, 16, keptMaster), SDK_OK);
    // A usable PIN key first, as after a logon.
    uint8_t cryptogram[16];
    ASSERT_TRUE(crypto::desEcb(keptMaster, 16, true, u8(std::string(16, '\x42')), cryptogram, 16));
    ASSERT_EQ(writeWorkingKeyEx(PIN_INDEX, 16, cryptogram, nullptr), SDK_OK);
    ASSERT_EQ(checkForceLogon(), 0) << c.name;

    EXPECT_EQ(clearKeys(c.keepMaster), SDK_OK) << c.name;
    EXPECT_EQ(checkForceLogon(), 1) << c.name;

    std::string clearing = kcvOf(security::kClearingKey);
    // The data key's check value is kept in memory only (it has no column).
    EXPECT_EQ(hex(config.DataKeyKcv, 3), clearing) << c.name;
    ConfigRecord stored = storedConfig();
    EXPECT_EQ(hex(stored.PinKeyKcv, 3), clearing) << c.name;
    EXPECT_EQ(hex(stored.MacKeyKcv, 3), clearing) << c.name;
    EXPECT_EQ(hex(stored.MasterKeyKcv, 3), kcvOf(c.master)) << c.name;
  }
}

TEST_F(KeyReset, InjectedDefaultKeysAreTheSerialNumbersKeys) {
  char serial[64] = {0};
  ASSERT_EQ(sdkReadPosSn(serial), SDK_OK);
  unsigned char a[16], b[16];
  generateDefaultKeys(serial, a, b);

  ASSERT_EQ(clearKeys(0), SDK_OK);
  ASSERT_EQ(checkForceLogon(), 1);
  ASSERT_EQ(injectMasterKeyFormulla(), SDK_OK);
  EXPECT_EQ(checkForceLogon(), 0);

  // MAC key = A; PIN key = B taken as a cryptogram under A; data key = zeros under A.
  uint8_t pinKey[16], dataKey[16];
  const uint8_t zeros[16] = {0};
  ASSERT_TRUE(crypto::desEcb(a, 16, false, b, pinKey, 16));
  ASSERT_TRUE(crypto::desEcb(a, 16, false, zeros, dataKey, 16));

  std::string data = "0200 message body";
  unsigned char mac[8];
  uint8_t want[8];
  ASSERT_EQ(getMac(u8(data), static_cast<int>(data.size()), 16, mac), 0);
  ASSERT_TRUE(crypto::retailMac(a, 16, u8(data), data.size(), want));
  EXPECT_EQ(hex(mac, 8), hex(want, 8));

  unsigned char block[8];
  uint8_t clear[8];
  ASSERT_EQ(getPinBlock("6037991234567890", 16, "4321", block), SDK_OK);
  ASSERT_TRUE(crypto::pinBlockFormat0("6037991234567890", "4321", clear));
  ASSERT_TRUE(crypto::desEcb(pinKey, 16, true, clear, want, 8));
  EXPECT_EQ(hex(block, 8), hex(want, 8));

  EXPECT_EQ(hex(config.DataKeyKcv, 3), kcvOf(dataKey));
  ConfigRecord stored = storedConfig();
  EXPECT_EQ(hex(stored.MasterKeyKcv, 3), kcvOf(a));
  EXPECT_EQ(hex(stored.MacKeyKcv, 3), kcvOf(a));
  EXPECT_EQ(hex(stored.PinKeyKcv, 3), kcvOf(pinKey));
}
