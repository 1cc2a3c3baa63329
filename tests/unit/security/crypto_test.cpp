// Known-answer tests of the shared PIN pad cryptography. Vectors: the classic DES example
// ("Now is t" under 0123456789ABCDEF), the check value of the two-key test key 0123456789ABCDEF
// FEDCBA9876543210, the MAC examples of ISO 9797-1 (algorithm 3, padding method 1), the ISO 9564
// format 0 example (PIN 1234, PAN 43219876543210987) and the SHA-1 "abc" digest.
#include <gtest/gtest.h>

#include <string>

#include "bytes.h"
#include "ped/crypto.h"

namespace crypto = termsdk::crypto;

namespace {

using paytest::bytes;
using paytest::hex;
using paytest::u8;

const std::string kTestKey = "0123456789ABCDEFFEDCBA9876543210";

}  // namespace

TEST(Crypto, DesEcbKnownAnswers) {
  struct Case {
    const char* name;
    std::string key, plain, cipher;
  } cases[] = {
      {"single DES", "0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
      {"single DES zeros", "0123456789ABCDEF", "0000000000000000", "D5D44FF720683D0D"},
      {"two-key triple DES", kTestKey, "0000000000000000", "08D7B4FB629D0885"},
      {"two-key, two blocks", kTestKey, "0412AC89ABCDEF670000000000000000",
       "C967C8198151A45808D7B4FB629D0885"},
      {"three-key equal to single", "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF",
       "4E6F772069732074", "3FA40E8A984D4815"},
  };
  for (const auto& c : cases) {
    std::string key = bytes(c.key), plain = bytes(c.plain);
    std::string out(plain.size(), '\0');
    uint8_t* o = reinterpret_cast<uint8_t*>(out.data());
    ASSERT_TRUE(crypto::desEcb(u8(key), key.size(), true, u8(plain), o, plain.size())) << c.name;
    EXPECT_EQ(hex(o, out.size()), c.cipher) << c.name;
    ASSERT_TRUE(crypto::desEcb(u8(key), key.size(), false, o, o, out.size())) << c.name;
    EXPECT_EQ(hex(o, out.size()), c.plain) << c.name << " (decrypt in place)";
  }
}

TEST(Crypto, DesEcbRefusesBadLengths) {
  uint8_t key[24] = {0}, block[16] = {0};
  EXPECT_FALSE(crypto::desEcb(key, 7, true, block, block, 8));
  EXPECT_FALSE(crypto::desEcb(key, 12, true, block, block, 8));
  EXPECT_FALSE(crypto::desEcb(key, 16, true, block, block, 9));
  EXPECT_FALSE(crypto::desEcb(nullptr, 16, true, block, block, 8));
}

TEST(Crypto, RetailMacKnownAnswers) {
  struct Case {
    const char* name;
    std::string key, data, mac;
  } cases[] = {
      // ISO 9797-1 examples: "Now is the time for all " and "Now is the time for it".
      {"whole blocks", kTestKey, "4E6F77206973207468652074696D6520666F7220616C6C20",
       "A1C72E74EA3FA9B6"},
      {"zero padded", kTestKey, "4E6F77206973207468652074696D6520666F72206974", "2E2B1428CC78254F"},
      // Empty data is padded to one zero block, which makes the MAC the key's full check block.
      {"empty data", kTestKey, "", "08D7B4FB629D0885"},
      // Equal halves: the final decrypt/encrypt cancels, leaving single-DES CBC-MAC.
      {"8-byte key", "0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
  };
  for (const auto& c : cases) {
    std::string key = bytes(c.key), data = bytes(c.data);
    uint8_t mac[8];
    ASSERT_TRUE(crypto::retailMac(u8(key), key.size(), u8(data), data.size(), mac)) << c.name;
    EXPECT_EQ(hex(mac, 8), c.mac) << c.name;
  }
}

// The MAC runs one cipher context over the data in chunks; across chunk and block edges it must
// equal the chain by its definition, one block at a time under the left key, then decrypt under
// the right and encrypt under the left.
TEST(Crypto, RetailMacOfLongDataIsTheBlockChain) {
  std::string key = bytes(kTestKey);
  for (size_t length : {1u, 63u, 64u, 65u, 130u, 1000u}) {
    std::string data(length, '\0');
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<char>(i * 37 + 11);
    uint8_t chain[8] = {0};
    for (size_t at = 0; at < length; at += 8) {
      for (size_t i = 0; i < 8 && at + i < length; ++i) chain[i] ^= static_cast<uint8_t>(data[at + i]);
      ASSERT_TRUE(crypto::desEcb(u8(key), 8, true, chain, chain, 8));
    }
    ASSERT_TRUE(crypto::desEcb(u8(key) + 8, 8, false, chain, chain, 8));
    ASSERT_TRUE(crypto::desEcb(u8(key), 8, true, chain, chain, 8));
    uint8_t mac[8];
    ASSERT_TRUE(crypto::retailMac(u8(key), key.size(), u8(data), data.size(), mac)) << length;
    EXPECT_EQ(hex(mac, 8), hex(chain, 8)) << length << " bytes";
  }
}

TEST(Crypto, CheckValues) {
  struct Case {
    std::string key, kcv;
  } cases[] = {{"0123456789ABCDEF", "D5D44F"}, {kTestKey, "08D7B4"}};
  for (const auto& c : cases) {
    std::string key = bytes(c.key);
    uint8_t kcv[3];
    ASSERT_TRUE(crypto::checkValue(u8(key), key.size(), kcv, 3));
    EXPECT_EQ(hex(kcv, 3), c.kcv);
  }
}

TEST(Crypto, PinBlockFormat0) {
  struct Case {
    const char* pan;
    const char* pin;
    const char* block;  // empty: refused
  } cases[] = {
      {"43219876543210987", "1234", "0412AC89ABCDEF67"},  // the ISO 9564 example
      // PAN field 0000654321098765, PIN field 04 1234 and twelve F.
      {"9876543210987654", "1234", "041251BCDEF6789A"},
      // Twelve digits: 0C, the digits, FF.
      {"9876543210987654", "123456789012", "0C1251155999959A"},
      {"123456789012", "1234", ""},          // no 12 digits before a check digit
      {"9876543210987654", "123", ""},       // PIN too short
      {"9876543210987654", "1234567890123", ""},
      {"98765432109876X4", "1234", ""},
  };
  for (const auto& c : cases) {
    uint8_t block[8];
    bool ok = crypto::pinBlockFormat0(c.pan, c.pin, block);
    if (!*c.block) {
      EXPECT_FALSE(ok) << c.pan << " / " << c.pin;
      continue;
    }
    ASSERT_TRUE(ok) << c.pan << " / " << c.pin;
    EXPECT_EQ(hex(block, 8), c.block) << c.pan << " / " << c.pin;
  }
}

TEST(Crypto, Sha1) {
  uint8_t digest[20];
  ASSERT_TRUE(crypto::sha1(reinterpret_cast<const uint8_t*>("abc"), 3, digest));
  EXPECT_EQ(hex(digest, 20), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  ASSERT_TRUE(crypto::sha1(nullptr, 0, digest));
  EXPECT_EQ(hex(digest, 20), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}
