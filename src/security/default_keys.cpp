// Keys that exist before any logon: the ones derived from the serial number, the built-in start-up
// keys, and the check that tells whether the PIN key is still the clearing key.
#include <sdk.h>

#include <algorithm>
#include <cstring>

#include "security/builtin_keys.h"
#include "security/pinpad.h"
#include "trace/trace.h"
#include "security/wipe.h"

namespace {
constexpr int kSerialTail = 15;   // serial characters that take part in the derivation
constexpr int kStartupPauseMs = 100;
// A whole cipher block under the PIN key is never traced: three bytes tell keys apart, as a
// check value does.
constexpr int kCheckValueBytes = 3;
}  // namespace

int generateDefaultKeys(const char* serialNumber, unsigned char* keyA, unsigned char* keyB) {
  const char* serial = serialNumber ? serialNumber : "";
  TRACE("pos_serial_number : %s \r\n", serial);

  unsigned char block[16] = {0};
  int length = static_cast<int>(std::strlen(serial));
  int used = std::min(length, kSerialTail);
  // Right-aligned so that the text ends at byte 14; byte 15 stays zero.
  std::memcpy(block + kSerialTail - used, serial + length - used, static_cast<size_t>(used));

  unsigned char mixed[16];
  for (int i = 0; i < 16; ++i) mixed[i] = security::kDerivationConstant[i] ^ block[i];
  unsigned char digest[20] = {0};
  sdkSHA1(mixed, sizeof mixed, digest);

  for (int i = 0; i < 8; ++i) {
    keyA[i] = keyA[i + 8] = digest[2 * i];
    keyB[i] = keyB[i + 8] = digest[2 * i + 1];
  }
  TRACE("master/MAC key [****] PIN/data key [****]");
  security::wipe(mixed, sizeof mixed);
  security::wipe(digest, sizeof digest);
  return 0;
}

int checkForceLogon() {
  unsigned char out[16] = {0};
  int result = sdkPEDWkDes(PIN_INDEX, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT,
                           security::kForceLogonTestBlock, out);
  if (result != SDK_OK) {
    TRACE("\r\n ********* checkForceLogon [%d] ********* \r\n", 1);
    return 1;
  }
  TRACE_HEX("[checkForceLogon::DES]", out, kCheckValueBytes);
  int differs = std::memcmp(out, security::kForceLogonExpected, sizeof out);
  TRACE("\r\n ********* checkForceLogon::memcmp [%d] ********* \r\n", differs);
  int force = differs == 0 ? 1 : 0;
  TRACE("\r\n ********* checkForceLogon [%d] ********* \r\n", force);
  return force;
}

void writeStartupDefaultKeys() {
  int psk = sdkPEDUpdateTmk(PSK_INDEX, SDK_PED_DES_TRIPLE, security::kStartupPskKey, 4000);
  sdkmSleep(kStartupPauseMs);
  int aes = sdkAesUpdateTmk(AES_TMK_IDX, 0, security::kStartupAesKey, 4000);
  sdkmSleep(kStartupPauseMs);
  TRACE("default keys: PSK[%d] AES TMK[%d]", psk, aes);
}
