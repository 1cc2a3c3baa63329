// The emulated PIN pad through the SDK calls the application uses, in a fresh terminal root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <dirent.h>

#include <sdk.h>

#include <cstdio>
#include <string>

#include "bytes.h"
#include "ped/crypto.h"
#include "terminal_root.h"

namespace crypto = termsdk::crypto;

namespace {

using paytest::bytes;
using paytest::hex;
using paytest::u8;

// The double-length test key that SetUp loads into master slot 0 and that workKeyUnderMaster
// encrypts working keys under.
const std::string kMaster = bytes("0123456789ABCDEFFEDCBA9876543210");

// A working-key record whose cryptogram is the given clear key under kMaster.
SdkPedWorkKey workKeyUnderMaster(int slot, const std::string& clear) {
  // Value-initialised, so every field the helper leaves unset, checkValue among them, starts at
  // zero.
  SdkPedWorkKey rec{};
  // An 8-byte clear key is marked single DES; every other length is marked triple DES.
  rec.keyType = clear.size() == 8 ? SDK_PED_DES_SINGLE : SDK_PED_DES_TRIPLE;
  rec.masterIndex = 0;
  rec.workIndex = slot;
  rec.cryptogramLength = static_cast<int>(clear.size());
  // ECB-encrypts the clear key under kMaster straight into the record; a failure counts as a test
  // failure, but the record is still returned.
  EXPECT_TRUE(crypto::desEcb(u8(kMaster), kMaster.size(), true, u8(clear), rec.cryptogram,
                             clear.size()));
  return rec;
}

class PedDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    // Each test starts from a fresh terminal root with master slot 0 holding kMaster, so every
    // cryptogram from workKeyUnderMaster decrypts to its clear key.
    ASSERT_EQ(sdkPEDUpdateTmk(0, SDK_PED_DES_TRIPLE, u8(kMaster), 4000), SDK_OK);
  }
};

}  // namespace

TEST_F(PedDevice, WorkingKeyLoadedFromCryptogramComputesKnownAnswers) {
  // The working key is the ISO 9797-1 example key, delivered encrypted under the master key.
  std::string work = bytes("0123456789ABCDEFFEDCBA9876543210");
  SdkPedWorkKey rec = workKeyUnderMaster(1, work);
  // The last argument sets how many check-value bytes are written into rec.checkValue; the
  // single-DES test asks for three and gets a zero fourth byte.
  ASSERT_EQ(sdkPEDUpdateWk(&rec, 1, 2000, 4), SDK_OK);
  // These are the first four bytes of the key's encryption of a zero block, as the master-slot
  // check at the end of this test shows.
  EXPECT_EQ(hex(rec.checkValue, 4), "08D7B4FB");

  std::string data = "Now is the time for all ";
  unsigned char mac[8];
  ASSERT_EQ(sdkPEDCalcMac(1, SDK_PED_MAC_RETAIL, SDK_PED_DES_TRIPLE, u8(data),
                          static_cast<int>(data.size()), mac),
            SDK_OK);
  // The same working key also gives the MAC and the PIN-block cipher below, so these known answers
  // tie loading, MAC and DES to one stored key.
  EXPECT_EQ(hex(mac, 8), "A1C72E74EA3FA9B6");

  std::string clearBlock = bytes("0412AC89ABCDEF67");
  unsigned char out[8], back[8];
  ASSERT_EQ(sdkPEDWkDes(1, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, u8(clearBlock), out), SDK_OK);
  // Equals the paytool pinblock case's output, since the working key equals that command's key.
  EXPECT_EQ(hex(out, 8), "C967C8198151A458");
  // Decrypting with the same slot restores the clear block, so encrypt and decrypt read the same
  // stored key.
  ASSERT_EQ(sdkPEDWkDes(1, SDK_PED_DES_TRIPLE, SDK_PED_DECRYPT, out, back), SDK_OK);
  EXPECT_EQ(hex(back, 8), "0412AC89ABCDEF67");

  // The master slot computes as well: the test key's check block.
  unsigned char zeros[8] = {0};
  ASSERT_EQ(sdkPEDTmkDes(0, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, zeros, out), SDK_OK);
  EXPECT_EQ(hex(out, 8), "08D7B4FB629D0885");
}

TEST_F(PedDevice, SingleDesKeysAndSingleUseOfATripleKey) {
  std::string single = bytes("0123456789ABCDEF");
  ASSERT_EQ(sdkPEDUpdateTmk(5, SDK_PED_DES_SINGLE, u8(single), 4000), SDK_OK);
  std::string plain = "Now is t";
  unsigned char out[8];
  ASSERT_EQ(sdkPEDTmkDes(5, SDK_PED_DES_SINGLE, SDK_PED_ENCRYPT, u8(plain), out), SDK_OK);
  EXPECT_EQ(hex(out, 8), "3FA40E8A984D4815");
  // keyType single on a 16-byte key uses its left half only.
  ASSERT_EQ(sdkPEDTmkDes(0, SDK_PED_DES_SINGLE, SDK_PED_ENCRYPT, u8(plain), out), SDK_OK);
  EXPECT_EQ(hex(out, 8), "3FA40E8A984D4815");

  SdkPedWorkKey rec = workKeyUnderMaster(6, single);
  // Three check bytes are requested, and rec was zeroed, so the fourth byte stays 00.
  ASSERT_EQ(sdkPEDUpdateWk(&rec, 1, 2000, 3), SDK_OK);
  EXPECT_EQ(hex(rec.checkValue, 4), "D5D44F00");  // only the bytes asked for
}

TEST_F(PedDevice, EmptySlotsAndBadArgumentsFail) {
  unsigned char in[8] = {0}, out[8];
  // Slot 9 never receives a key in this program; slot 11 is no DES master slot.
  EXPECT_EQ(sdkPEDWkDes(9, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, in, out), SDK_ERR);
  EXPECT_EQ(sdkPEDTmkDes(9, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, in, out), SDK_ERR);
  EXPECT_EQ(sdkPEDCalcMac(9, SDK_PED_MAC_RETAIL, SDK_PED_DES_TRIPLE, in, 8, out), SDK_ERR);
  // A nonzero AES key is stored in slot 12 through the AES call; DES use of that slot must still
  // fail.
  unsigned char aes[16] = {1};
  ASSERT_EQ(sdkAesUpdateTmk(12, 0, aes, 4000), SDK_OK);
  EXPECT_EQ(sdkPEDTmkDes(12, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, in, out), SDK_ERR);

  // A damaged slot file (a key of no DES length) is no key.
  {
    // The file is written straight into the key folder, bypassing the SDK, and is removed
    // afterwards.
    std::string damaged = paytest::rootPath("ped/wk08.key");
    FILE* f = fopen(damaged.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite("\x01\x02\x03\x04\x05", 1, 5, f);
    fclose(f);
    EXPECT_EQ(sdkPEDWkDes(8, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, in, out), SDK_ERR);
    remove(damaged.c_str());
  }

  SdkPedWorkKey underEmpty = workKeyUnderMaster(7, bytes("00112233445566778899AABBCCDDEEFF"));
  // The cryptogram was made under kMaster, but the record now names master slot 9, which is empty,
  // so the load fails and slot 7 stays empty.
  underEmpty.masterIndex = 9;
  EXPECT_EQ(sdkPEDUpdateWk(&underEmpty, 1, 2000, 4), SDK_ERR);
  EXPECT_EQ(sdkPEDWkDes(7, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, in, out), SDK_ERR);

  // Out-of-range slots, an unknown key type and a null key give SDK_PARA_ERR, not SDK_ERR. This
  // keeps bad arguments apart from missing keys.
  EXPECT_EQ(sdkPEDUpdateTmk(16, SDK_PED_DES_TRIPLE, u8(kMaster), 0), SDK_PARA_ERR);
  EXPECT_EQ(sdkPEDUpdateTmk(-1, SDK_PED_DES_TRIPLE, u8(kMaster), 0), SDK_PARA_ERR);
  EXPECT_EQ(sdkPEDUpdateTmk(1, 7, u8(kMaster), 0), SDK_PARA_ERR);
  EXPECT_EQ(sdkPEDUpdateTmk(1, SDK_PED_DES_TRIPLE, nullptr, 0), SDK_PARA_ERR);
  // Mode 5 is neither encrypt nor decrypt; MAC type 1 is likewise refused as a parameter.
  EXPECT_EQ(sdkPEDWkDes(1, SDK_PED_DES_TRIPLE, 5, in, out), SDK_PARA_ERR);
  EXPECT_EQ(sdkPEDCalcMac(1, 1, SDK_PED_DES_TRIPLE, in, 8, out), SDK_PARA_ERR);
  SdkPedWorkKey badLength = workKeyUnderMaster(7, bytes("00112233445566778899AABBCCDDEEFF"));
  // Twelve bytes is neither a single nor a double DES length.
  badLength.cryptogramLength = 12;
  EXPECT_EQ(sdkPEDUpdateWk(&badLength, 1, 2000, 4), SDK_PARA_ERR);
  EXPECT_EQ(sdkPEDUpdateWk(&badLength, 1, 2000, 9), SDK_PARA_ERR);
}

TEST_F(PedDevice, SlotFilesAreOwnerOnlyAndWrittenWhole) {
  std::string folder = paytest::rootPath("ped");
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The folder must be owner-only, and each slot file 0600. A name containing ".key." counts as a
  // leftover temporary from a write, so none may remain.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  int files = 0;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    ++files;
    EXPECT_EQ(name.find(".key."), std::string::npos) << "temporary file left: " << name;
    ASSERT_EQ(stat((folder + "/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  closedir(dir);
  // At least master slot 0 from SetUp must be on disk, so an empty folder fails.
  EXPECT_GT(files, 0);
}

TEST(PedDigest, Sha1) {
  unsigned char digest[20];
  // "abc" is the standard SHA-1 test vector; a null input with a nonzero length is a parameter
  // error.
  ASSERT_EQ(sdkSHA1(reinterpret_cast<const unsigned char*>("abc"), 3, digest), SDK_OK);
  EXPECT_EQ(hex(digest, 20), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(sdkSHA1(nullptr, 3, digest), SDK_PARA_ERR);
}
