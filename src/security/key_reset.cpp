// Whole key sets: clearing every slot to the built-in clearing key, and injecting the default keys
// of the serial number. Both keep the check values in config and save it.
#include <sdk.h>

#include <cstring>

#include "security/builtin_keys.h"
#include "security/pinpad.h"
#include "trace/trace.h"
#include "security/wipe.h"
#include "storage/database.h"

namespace {

// The cryptogram under master slot 0 of a clear 16-byte key, so that the working slot ends up
// holding that key itself.
int encryptUnderMaster(const unsigned char* key, unsigned char* cryptogram) {
  int result = calcDesTMK(MASTER_INDEX, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, key, cryptogram);
  if (result == SDK_OK)
    result = calcDesTMK(MASTER_INDEX, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, key + 8, cryptogram + 8);
  return result;
}

}  // namespace

int clearKeys(int keepMaster) {
  // The first failure is the result: a slot left holding a working key must not read as cleared.
  int failed = SDK_OK;
  auto note = [&failed](int result) {
    if (failed == SDK_OK && result != SDK_OK) failed = result;
  };
  if (!keepMaster) {
    int result = writeMasterKey(MASTER_INDEX, 16, security::kClearingKey);
    TRACE("clearKeys::writeMasterKey[%d]", result);
    note(result);
  }
  // The working slots must hold the clearing key itself (that is what checkForceLogon looks for),
  // whatever master key is in slot 0, so the clearing key is sent as its cryptogram under it.
  unsigned char cryptogram[16];
  int encrypted = encryptUnderMaster(security::kClearingKey, cryptogram);
  if (encrypted != SDK_OK) {
    TRACE("clearKeys::calcDesTMK[%d]", encrypted);
    return encrypted;
  }
  int result = writeWorkingKeyEx(PIN_INDEX, 16, cryptogram, config.PinKeyKcv);
  TRACE("clearKeys::writeWorkingKey[PIN_INDEX][%d]", result);
  note(result);
  result = writeWorkingKeyEx(MAC_INDEX, 16, cryptogram, config.MacKeyKcv);
  TRACE("clearKeys::writeWorkingKey[MAC_INDEX][%d]", result);
  note(result);
  result = writeWorkingKeyEx(DTK_INDEX, 16, cryptogram, config.DataKeyKcv);
  TRACE("clearKeys::writeWorkingKey[DTK_INDEX][%d]", result);
  note(result);
  generateKCV(0, MASTER_INDEX, config.MasterKeyKcv);
  const int stored = updateConfig();
  TRACE("clearKeys::updateConfig[%d]", stored);
  note(stored == SDK_DB_OK ? SDK_OK : SDK_ERR);
  return failed;
}

int injectMasterKeyFormulla() {
  char serial[64] = {0};
  sdkReadPosSn(serial);
  serial[sizeof serial - 1] = '\0';
  unsigned char keyA[16], keyB[16], cryptogram[16];
  generateDefaultKeys(serial, keyA, keyB);

  int result = writeMasterKey(MASTER_INDEX, 16, keyA);
  TRACE("\r\n writeMasterKey  [%d] \r\n", result);
  if (result == SDK_OK) {
    generateKCV(0, MASTER_INDEX, config.MasterKeyKcv);
    result = encryptUnderMaster(keyA, cryptogram);  // the MAC key equals A
  }
  if (result == SDK_OK) {
    result = writeWorkingKeyEx(MAC_INDEX, 16, cryptogram, config.MacKeyKcv);
    TRACE(" \r\n writeMacKey  [%d]\r\n", result);
  }
  if (result == SDK_OK) {
    result = writeWorkingKeyEx(PIN_INDEX, 16, keyB, config.PinKeyKcv);
    TRACE("\r\n writePinKey  [%d] \r\n", result);
  }
  if (result == SDK_OK) {
    const unsigned char zeros[16] = {0};
    result = writeWorkingKeyEx(DTK_INDEX, 16, zeros, config.DataKeyKcv);
    TRACE("\r\n writeAccKey =  [%d] \r\n", result);
  }
  security::wipe(keyA, sizeof keyA);
  security::wipe(keyB, sizeof keyB);
  security::wipe(cryptogram, sizeof cryptogram);
  updateConfig();
  return result;
}
