// ISO 9564 format 0 PIN blocks: the application's clear block agrees with the shared crypto unit
// (which the acquirer simulator verifies with), and the encrypted block comes from the PIN key.
#include <gtest/gtest.h>

#include <sdk.h>

#include <cstring>
#include <string>

#include "bytes.h"
#include "ped/crypto.h"
#include "security/pinpad.h"
#include "terminal_root.h"

namespace crypto = termsdk::crypto;

namespace {
using paytest::bytes;
using paytest::hex;
using paytest::u8;
}  // namespace

TEST(PinBlock, ClearBlocks) {
  struct Case {
    const char* pan;
    const char* pin;
    const char* block;  // empty: refused
  } cases[] = {
      {"43219876543210987", "1234", "0412AC89ABCDEF67"},  // the ISO 9564 example
      // PAN field 0000654321098765; PIN field 041234FFFFFFFFFF.
      {"9876543210987654", "1234", "041251BCDEF6789A"},
      // PIN field 0C123456789012FF: lower-case length digit, two F.
      {"9876543210987654", "123456789012", "0C1251155999959A"},
      {"1234567890123", "0000", "040012CBA9876FED"},
      {"123456789012", "1234", ""},  // 12 characters: no digits before a check digit
      {"", "1234", ""},
      {"9876543210987654", "123", ""},
      {"9876543210987654", "1234567890123", ""},
  };
  for (const auto& c : cases) {
    unsigned char block[8];
    int result = formatPinBlock(c.pan, static_cast<int>(std::strlen(c.pan)), c.pin, block);
    uint8_t shared[8];
    bool sharedOk = crypto::pinBlockFormat0(c.pan, c.pin, shared);
    if (!*c.block) {
      EXPECT_EQ(result, -1) << c.pan << " / " << c.pin;
      EXPECT_FALSE(sharedOk) << c.pan << " / " << c.pin;
      continue;
    }
    ASSERT_EQ(result, 0) << c.pan << " / " << c.pin;
    ASSERT_TRUE(sharedOk);
    EXPECT_EQ(hex(block, 8), c.block) << c.pan << " / " << c.pin;
    EXPECT_EQ(hex(shared, 8), c.block) << c.pan << " / " << c.pin;
  }
}

TEST(PinBlock, EncryptedUnderThePinKey) {
  paytest::terminalRoot();
  std::string master = bytes("0123456789ABCDEFFEDCBA9876543210");
  ASSERT_EQ(writeMasterKey(MASTER_INDEX, 16, u8(master)), SDK_OK);
  // PIN key = the master key itself, delivered under the master key.
  uint8_t cryptogram[16];
  ASSERT_TRUE(crypto::desEcb(u8(master), 16, true, u8(master), cryptogram, 16));
  ASSERT_EQ(writeWorkingKeyEx(PIN_INDEX, 16, cryptogram, nullptr), SDK_OK);

  const char pan[] = "43219876543210987";
  unsigned char block[8];
  ASSERT_EQ(getPinBlock(pan, 17, "1234", block), SDK_OK);
  EXPECT_EQ(hex(block, 8), "C967C8198151A458");
  // A PAN too short for the PAN field never reaches the PIN pad.
  EXPECT_EQ(getPinBlock("123456789012", 12, "1234", block), -1);
}
