// A terminal with known keys and identity, and the means to take its messages apart and to
// hand-build the host's answers, computed independently of the dialect with the shared crypto.
#ifndef PAYTERM_TEST_TELM_SUPPORT_H
#define PAYTERM_TEST_TELM_SUPPORT_H

#include <gtest/gtest.h>

#include <sdk.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

#include "bytes.h"
#include "calendar/calendar.h"
#include "iso8583/iso_message.h"
#include "core/settings.h"
#include "iso8583/iso8583.h"
#include "ped/crypto.h"
#include "security/pinpad.h"
#include "storage/database.h"
#include "terminal_root.h"
#include "record/transaction_record.h"

namespace telmtest {

namespace crypto = termsdk::crypto;

using paytest::bytes;
using paytest::hex;
using paytest::u8;

const std::string kMaster = bytes("0123456789ABCDEFFEDCBA9876543210");
const std::string kMacKey = bytes("1A2B3C4D5E6F70818293A4B5C6D7E8F9");
const std::string kPinKey = bytes("F1E2D3C4B5A69788796A5B4C3D2E1F00");
const std::string kDataKey = bytes("0F1E2D3C4B5A69788796A5B4C3D2E1F0");

// The cryptogram of a clear working key under kMaster.
inline std::string underMaster(const std::string& clear) {
  std::string out(clear.size(), '\0');
  EXPECT_TRUE(crypto::desEcb(u8(kMaster), kMaster.size(), true, u8(clear),
                             reinterpret_cast<uint8_t*>(&out[0]), clear.size()));
  return out;
}

inline std::string encrypt(const std::string& key, const std::string& clear) {
  std::string out(clear.size(), '\0');
  EXPECT_TRUE(crypto::desEcb(u8(key), key.size(), true, u8(clear),
                             reinterpret_cast<uint8_t*>(&out[0]), clear.size()));
  return out;
}

inline std::string macOf(const std::string& key, const std::string& data) {
  uint8_t mac[8];
  EXPECT_TRUE(crypto::retailMac(u8(key), key.size(), u8(data), data.size(), mac));
  return std::string(reinterpret_cast<char*>(mac), 8);
}

inline std::string kcvOf(const std::string& key) {
  uint8_t kcv[3];
  EXPECT_TRUE(crypto::checkValue(u8(key), key.size(), kcv, 3));
  return std::string(reinterpret_cast<char*>(kcv), 3);
}

inline std::string ll(const std::string& v) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02zu", v.size());
  return prefix + v;
}
inline std::string lll(const std::string& v) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%03zu", v.size());
  return prefix + v;
}

// "YYYYMMDDhhmmss" of the terminal clock.
inline std::string clockText() {
  int now[6] = {};
  getRtcDateTime(now);
  char text[24];
  std::snprintf(text, sizeof text, "20%02d%02d%02d%02d%02d%02d", now[0], now[1], now[2], now[3],
                now[4], now[5]);
  return text;
}

inline std::string readTrace() {
  std::ifstream in(paytest::rootPath("trace.log"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The message inside a frame, after checking the header against the frame's length.
inline std::string unframe(const unsigned char* frame, int length) {
  EXPECT_GE(length, 4);
  if (length < 4) return "";
  char header[16];
  std::snprintf(header, sizeof header, "%04d", length - 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame), 4), header);
  return std::string(reinterpret_cast<const char*>(frame) + 4, length - 4);
}

inline std::string frame(const std::string& message) {
  char header[16];
  std::snprintf(header, sizeof header, "%04zu", message.size());
  return header + message;
}

// An answer of the host packed with the terminal's codec; with macKey, its MAC is computed over
// all but the last 8 bytes and written there.
inline std::string answer(std::initializer_list<std::pair<int, std::string>> fields,
                          const std::string& macKey = "") {
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMessage msg;
  for (const auto& f : fields) isoMsgSetField(f.first, f.second.data(), f.second.size(), msg.get());
  if (!macKey.empty()) isoMsgSetField(64, "\0\0\0\0\0\0\0\0", 8, msg.get());
  unsigned char buffer[4096];
  std::uint32_t length = 0;
  EXPECT_EQ(isoMsgPack(&defs, msg.get(), buffer, sizeof buffer, &length), ISO_OK);
  std::string packed(reinterpret_cast<char*>(buffer), length);
  if (!macKey.empty()) packed.replace(length - 8, 8, macOf(macKey, packed.substr(0, length - 8)));
  return frame(packed);
}

// Terminal state every test starts from: a fresh database, known keys and identity, the last
// approved STAN 000042.
class TelmTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    ASSERT_EQ(loadDb(1), 0);
    ASSERT_EQ(writeMasterKey(MASTER_INDEX, 16, u8(kMaster)), SDK_OK);
    unsigned char kcv[4];
    ASSERT_EQ(writeWorkingKeyEx(MAC_INDEX, 16, u8(underMaster(kMacKey)), kcv), SDK_OK);
    ASSERT_EQ(writeWorkingKeyEx(PIN_INDEX, 16, u8(underMaster(kPinKey)), kcv), SDK_OK);
    ASSERT_EQ(writeWorkingKeyEx(DTK_INDEX, 16, u8(underMaster(kDataKey)), kcv), SDK_OK);
    config = ConfigRecord{};
    setField(config.TerminalNo, "12345678");
    setField(config.MerchantNo, "000000987654321");
    ASSERT_EQ(updateConfig(), 0);
    std::snprintf(setting.SerialNo, sizeof setting.SerialNo, "%s", "G3SN00112233");
    ASSERT_GE(setStanNumber(0), 0);
    ASSERT_GE(setLastSucceedStanNumber("000042"), 0);
    currentTransaction = TransactionRecord{};
  }

  // The purchase the driver would hand over.
  static void fillPurchase() {
    TransactionRecord& t = currentTransaction;
    setField(t.MTI, "0200");
    setField(t.ProcessCode, "000000");
    setField(t.PAN, "6037991234567890");
    setField(t.Track2, "6037991234567890D25121010000000000000");
    setField(t.ExpireDate, "2512");
    setField(t.Price, "000000150000");
    setField(t.PrivateData, "17PAVG3QMR202206291002");
    std::memcpy(t.PinBlock, "\x11\x22\x33\x44\x55\x66\x77\x88", 8);
  }

  // The STAN counter as it stands.
  static std::string stanNow() {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", setStanNumber(10));
    return text;
  }
};

}  // namespace telmtest

#endif
