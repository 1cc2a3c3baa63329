// Writing keys into the PIN pad and computing with them: the thin layer over the sdkPED… calls,
// with the argument values and pauses the PIN pad expects.
#include <sdk.h>

#include <cstring>

#include "security/pinpad.h"
#include "trace/trace.h"

namespace {
constexpr int kTmkTimeoutMs = 4000;
constexpr int kWkTimeoutMs = 2000;
constexpr int kWkCheckLength = 4;
constexpr int kPauseAfterWriteMs = 1000;

// Eight bytes means single DES; every other length means triple DES. So 16 gives triple, and so
// would 24 or a wrong length such as 12.
int desKeyType(int keyLength) { return keyLength == 8 ? SDK_PED_DES_SINGLE : SDK_PED_DES_TRIPLE; }
}  // namespace

int writeMasterKey(int slot, int keyLength, const unsigned char* key) {
  int result = sdkPEDUpdateTmk(slot, desKeyType(keyLength), key, kTmkTimeoutMs);
  // Every master key write pauses for one second after the PIN pad call, whatever its result, so
  // writing a whole key set takes several seconds.
  sdkmSleep(kPauseAfterWriteMs);
  TRACE("writeMasterKey slot[%d] length[%d] key[****] result[%d]", slot, keyLength, result);
  return result;
}

int writeAesMasterKey(int slot, const unsigned char* key) {
  int result = sdkAesUpdateTmk(slot, 0, key, kTmkTimeoutMs);
  sdkmSleep(kPauseAfterWriteMs);
  TRACE("writeAesMasterKey slot[%d] key[****] result[%d]", slot, result);
  return result;
}

// Rejects a null cryptogram or a length outside 1 to the record's cryptogram size with
// SDK_PARA_ERR before the PIN pad is touched. The master index is fixed at MASTER_INDEX, so slot
// only picks the working slot.
int writeWorkingKeyEx(int slot, int keyLength, const unsigned char* cryptogram, unsigned char* kcv) {
  SdkPedWorkKey record;
  // Zeroing first leaves the unused cryptogram bytes and the check value at zero, so the trace
  // line shows zeros when the update fails.
  std::memset(&record, 0, sizeof record);
  if (!cryptogram || keyLength <= 0 || keyLength > static_cast<int>(sizeof record.cryptogram))
    return SDK_PARA_ERR;
  record.keyType = desKeyType(keyLength);
  record.masterIndex = MASTER_INDEX;
  record.workIndex = slot;
  record.cryptogramLength = keyLength;
  std::memcpy(record.cryptogram, cryptogram, static_cast<size_t>(keyLength));
  int result = sdkPEDUpdateWk(&record, 1, kWkTimeoutMs, kWkCheckLength);
  sdkmSleep(kPauseAfterWriteMs);
  // kcv is optional; the check value is copied only when the PIN pad accepted the key, so a failed
  // write leaves the stored value as it was.
  if (result == SDK_OK && kcv) std::memcpy(kcv, record.checkValue, KCV_LENGTH);
  TRACE("writeWorkingKeyEx slot[%d] length[%d] kcv[%02X%02X%02X] result[%d]", slot,
                 keyLength, record.checkValue[0], record.checkValue[1], record.checkValue[2],
                 result);
  // The record held the cryptogram, so it is cleared before the stack frame is left.
  std::memset(&record, 0, sizeof record);
  return result;
}

int calcDesTMK(int slot, int keyType, int direction, const unsigned char* in, unsigned char* out) {
  return sdkPEDTmkDes(slot, keyType, direction, in, out);
}

int getMac(const unsigned char* data, int length, int macKeyLength, unsigned char* mac) {
  int keyType = macKeyLength == 8 ? SDK_PED_DES_SINGLE : SDK_PED_DES_TRIPLE;
  int result = sdkPEDCalcMac(MAC_INDEX, SDK_PED_MAC_RETAIL, keyType, data, length, mac);
  TRACE("getMac length[%d] result[%d]", length, result);
  // The success code becomes 0 here, unlike the other calls in this file, so callers of getMac
  // test against 0.
  return result == SDK_OK ? 0 : result;
}

// The check value is the encryption of eight zero bytes under the slot's key, cut to KCV_LENGTH
// bytes. kind 0 uses the master-key call and kind 1 the working-key call.
int generateKCV(int kind, int slot, unsigned char* kcv) {
  if (!kcv) return -1;
  // Four bytes are cleared before anything can fail, so every -1 return leaves kcv all zero.
  std::memset(kcv, 0, 4);
  unsigned char zeros[8] = {0};
  unsigned char cipher[8] = {0};
  int result;
  if (kind == 0) {
    result = calcDesTMK(slot, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, zeros, cipher);
    TRACE("generateKCV::calcDesTMK[SDK_PED_DES_TRIPLE][SDK_PED_ENCRYPT]keyIndex[%d]result[%d]",
                   slot, result);
  } else if (kind == 1) {
    result = sdkPEDWkDes(slot, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, zeros, cipher);
    TRACE("generateKCV::calcDesWK[SDK_PED_DES_TRIPLE][SDK_PED_ENCRYPT]keyIndex[%d]result[%d]",
                   slot, result);
  } else {
    return -1;
  }
  if (result != SDK_OK) return -1;
  std::memcpy(kcv, cipher, KCV_LENGTH);
  return 0;
}
