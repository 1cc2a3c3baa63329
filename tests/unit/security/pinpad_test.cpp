// The PIN pad layer of the application over the emulated PIN pad: check values, MACs, the built-in
// values, the serial-number keys, the logon check and the start-up keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sdk.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bytes.h"
#include "ped/crypto.h"
#include "security/builtin_keys.h"
#include "security/pinpad.h"
#include "terminal_root.h"

namespace crypto = termsdk::crypto;

namespace {

using paytest::bytes;
using paytest::hex;
using paytest::u8;

// Loaded as the master key by SetUp, and also used as a clear working key, so master and working
// check values match.
const std::string kMaster = bytes("0123456789ABCDEFFEDCBA9876543210");

// The cryptogram of a clear working key under kMaster.
std::string underMaster(const std::string& clear) {
  // ECB keeps the length, so the cryptogram is as long as the clear key.
  std::string out(clear.size(), '\0');
  EXPECT_TRUE(crypto::desEcb(u8(kMaster), kMaster.size(), true, u8(clear),
                             reinterpret_cast<uint8_t*>(out.data()), clear.size()));
  return out;
}

// Reads the whole trace log of the terminal root into one string, for searching for key hex.
std::string readTrace() {
  std::ifstream in(paytest::rootPath("trace.log"));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Pinpad : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    // With kMaster in MASTER_INDEX, every cryptogram made by underMaster loads as its clear key.
    ASSERT_EQ(writeMasterKey(MASTER_INDEX, 16, u8(kMaster)), SDK_OK);
  }
};

}  // namespace

TEST(BuiltinKeys, ExpectedLogonCipherIsTheClearingKeysCipherOfTheTestBlock) {
  uint8_t cipher[8];
  // The logon check's constant must equal the clearing key's encryption of the test block in its
  // first 8 bytes and be zero in its last 8.
  ASSERT_TRUE(crypto::desEcb(security::kClearingKey, 16, true, security::kForceLogonTestBlock,
                             cipher, 8));
  EXPECT_EQ(hex(cipher, 8), hex(security::kForceLogonExpected, 8));
  EXPECT_EQ(hex(security::kForceLogonExpected + 8, 8), "0000000000000000");
}

TEST_F(Pinpad, WorkingKeyCheckValuesAndMac) {
  std::string work = bytes("0123456789ABCDEFFEDCBA9876543210");
  unsigned char kcv[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // The kcv buffer starts as EE so the untouched fourth byte is visible after the three written
  // ones.
  ASSERT_EQ(writeWorkingKeyEx(MAC_INDEX, 16, u8(underMaster(work)), kcv), SDK_OK);
  EXPECT_EQ(hex(kcv, 4), "08D7B4EE");  // three bytes written, the fourth left alone

  unsigned char generated[4];
  // A first argument of 1 selects a working slot and 0 the master slot; three bytes are written
  // and the fourth is zeroed.
  ASSERT_EQ(generateKCV(1, MAC_INDEX, generated), 0);
  EXPECT_EQ(hex(generated, 4), "08D7B400");
  ASSERT_EQ(generateKCV(0, MASTER_INDEX, generated), 0);
  EXPECT_EQ(hex(generated, 4), "08D7B400");  // the master key is the same test key

  std::string data = "Now is the time for it";
  unsigned char mac[8];
  // The key length is 16, and the MAC equals the paytool mac case's output for the same key and
  // data.
  EXPECT_EQ(getMac(u8(data), static_cast<int>(data.size()), 16, mac), 0);
  EXPECT_EQ(hex(mac, 8), "2E2B1428CC78254F");
}

TEST_F(Pinpad, FailuresComeBackAsCodes) {
  unsigned char kcv[4] = {1, 2, 3, 4};
  // Type 2 is neither working nor master; the failure clears all four output bytes.
  EXPECT_EQ(generateKCV(2, MASTER_INDEX, kcv), -1);
  EXPECT_EQ(hex(kcv, 4), "00000000");
  // Set nonzero again so the next failure is seen clearing the buffer.
  kcv[0] = 9;
  EXPECT_EQ(generateKCV(1, 9, kcv), -1);  // empty working slot
  EXPECT_EQ(hex(kcv, 4), "00000000");
  unsigned char mac[8];
  // getMac maps success to 0 and passes any failure on unchanged.
  EXPECT_EQ(getMac(u8(kMaster), 16, 16, nullptr), SDK_PARA_ERR);
  (void)mac;
}

TEST_F(Pinpad, CheckForceLogonFollowsThePinKey) {
  // Cleared: the PIN key is the clearing key.
  ASSERT_EQ(writeWorkingKeyEx(PIN_INDEX, 16,
                              u8(underMaster(std::string(reinterpret_cast<const char*>(
                                                             security::kClearingKey),
                                                         16))),
                              nullptr),
            SDK_OK);
  // 1 means a logon is forced while the PIN key is still the clearing key.
  EXPECT_EQ(checkForceLogon(), 1);
  // After a logon the PIN key is a real key.
  ASSERT_EQ(writeWorkingKeyEx(PIN_INDEX, 16, u8(underMaster(bytes("00112233445566778899AABBCCDDEEFF"))),
                              nullptr),
            SDK_OK);
  // Any other PIN key returns 0.
  EXPECT_EQ(checkForceLogon(), 0);
  // Broke: every check traced the whole cipher block under the PIN key (16 bytes); three bytes
  // are a check value.
  std::ifstream in(paytest::rootPath("trace.log"));
  // Keeps the last checkForceLogon DES trace line, the one from the second call.
  std::string line, last;
  while (std::getline(in, line))
    if (line.find("[checkForceLogon::DES]") != std::string::npos) last = line;
  ASSERT_FALSE(last.empty());
  const size_t at = last.find("[3] ");
  ASSERT_NE(at, std::string::npos) << last;
  // Three bytes printed as space-separated hex take eight characters, so the last non-space one
  // must be at index 7; anything later means more bytes were traced.
  EXPECT_EQ(last.substr(at + 4).find_last_not_of(' '), 7u) << "three bytes and no more: " << last;
}

TEST(DefaultKeys, SerialNumberBlockAndKeyHalves) {
  paytest::terminalRoot();
  // Independent derivation: the serial's last 15 characters end at byte 14 of a zero block.
  auto derive = [](const std::string& serial) {
    // The serial tail is right-aligned to end at byte 14, so byte 15 stays zero before the XOR.
    // For an 8-character serial the copy starts at 15 - 8 = 7.
    unsigned char block[16] = {0};
    std::string tail = serial.size() > 15 ? serial.substr(serial.size() - 15) : serial;
    std::memcpy(block + 15 - tail.size(), tail.data(), tail.size());
    // Every byte of the block is XORed with the derivation constant before hashing.
    for (int i = 0; i < 16; ++i) block[i] ^= security::kDerivationConstant[i];
    uint8_t digest[20];
    EXPECT_TRUE(crypto::sha1(block, 16, digest));
    std::string a, b;
    // A takes digest bytes 0, 2, …, 14 and B bytes 1, 3, …, 15. Each generated key repeats these 8
    // bytes in both halves, as checked below.
    for (int i = 0; i < 8; ++i) {
      a += static_cast<char>(digest[2 * i]);
      b += static_cast<char>(digest[2 * i + 1]);
    }
    return std::make_pair(hex(u8(a), 8), hex(u8(b), 8));
  };
  struct Case {
    const char* name;
    std::string serial;
  } cases[] = {
      {"8 characters: bytes 7 to 14", "G3123456"},
      {"15 characters: bytes 0 to 14", "G30000000012345"},
      {"20 characters: the last 15 only", "ABCDEG30000000012345"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    unsigned char a[16], b[16];
    EXPECT_EQ(generateDefaultKeys(c.serial.c_str(), a, b), 0);
    auto want = derive(c.serial);
    EXPECT_EQ(hex(a, 8), want.first) << c.name;
    EXPECT_EQ(hex(b, 8), want.second) << c.name;
    EXPECT_EQ(hex(a + 8, 8), hex(a, 8)) << c.name << ": halves of A";
    EXPECT_EQ(hex(b + 8, 8), hex(b, 8)) << c.name << ": halves of B";
  }
  unsigned char a20[16], b20[16], a15[16], b15[16];
  // A 20-character serial and its last 15 characters give the same A key, so only the tail counts.
  generateDefaultKeys("ABCDEG30000000012345", a20, b20);
  generateDefaultKeys("G30000000012345", a15, b15);
  EXPECT_EQ(hex(a20, 16), hex(a15, 16));
}

TEST(StartupKeys, WrittenOwnerOnlyAndNeverTraced) {
  paytest::terminalRoot();
  // Writes the start-up PSK and AES keys into their slot files.
  writeStartupDefaultKeys();
  std::string folder = paytest::rootPath("ped");
  for (const char* name : {"tmk10.key", "aes11.key"}) {
    struct stat st {};
    ASSERT_EQ(stat((folder + "/" + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    // Each file holds exactly the 16-byte key.
    EXPECT_EQ(st.st_size, 16) << name;
  }
  unsigned char zeros[8] = {0}, out[8];
  // Encrypting a zero block in PSK_INDEX matches kStartupPskKey's own result, so the slot holds
  // that key.
  ASSERT_EQ(sdkPEDTmkDes(PSK_INDEX, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, zeros, out), SDK_OK);
  uint8_t want[8];
  ASSERT_TRUE(crypto::desEcb(security::kStartupPskKey, 16, true, zeros, want, 8));
  EXPECT_EQ(hex(out, 8), hex(want, 8));

  std::string trace = readTrace();
  // The hex of every start-up and clearing key must be absent from the trace.
  for (const unsigned char* key : {security::kStartupPskKey, security::kStartupAesKey,
                                   security::kClearingKey})
    EXPECT_EQ(trace.find(hex(key, 16)), std::string::npos) << "a key in clear in the trace";
}
