// The logon answer: its MAC is verified over the raw bytes before anything in it is believed; on
// approval it brings the merchant's data and the three working keys.
#include <cstring>

#include "host/private_data.h"
#include "host/telm.h"
#include "host/telm_internal.h"
#include "host/telm_parse.h"
#include "security/pinpad.h"
#include "storage/database.h"
#include "record/transaction_record.h"
#include "trace/trace.h"

namespace {

struct LogonKey {
  int slot;
  const char* slotName;
  const char* hex;
  unsigned char* kcv;
};

// Writes one working key of field 63 (32 hex digits, a cryptogram under master slot 0). A key that
// is not there or not 32 hex digits is skipped. True when the PIN pad took it.
bool writeLogonKey(const LogonKey& key) {
  if (std::strlen(key.hex) != LOGON_KEY_HEX_LENGTH) return false;
  unsigned char cryptogram[LOGON_KEY_HEX_LENGTH / 2];
  if (hexToBytes(key.hex, sizeof cryptogram, cryptogram) != 0) return false;
  int result = writeWorkingKeyEx(key.slot, sizeof cryptogram, cryptogram, key.kcv);
  // Only the check value identifies the key in the trace.
  TRACE("[writeWorkingKey::%s] key[****] kcv[%02X%02X%02X] result[%d]\r\n", key.slotName,
             key.kcv[0], key.kcv[1], key.kcv[2], result);
  return result == SDK_OK;
}

void writeLogonKeys(const char* field63) {
  char macKey[LOGON_KEY_HEX_LENGTH + 1] = "";
  char pinKey[LOGON_KEY_HEX_LENGTH + 1] = "";
  char dataKey[LOGON_KEY_HEX_LENGTH + 1] = "";
  extractLogonKeys(field63, macKey, pinKey, dataKey);
  const LogonKey keys[] = {
      {MAC_INDEX, "MAC_INDEX", macKey, config.MacKeyKcv},
      {PIN_INDEX, "PIN_INDEX", pinKey, config.PinKeyKcv},
      {DTK_INDEX, "DTK_INDEX", dataKey, config.DataKeyKcv},
  };
  bool written = false;
  for (const LogonKey& key : keys) written = writeLogonKey(key) || written;
  // The check values are shown and printed later, also after a restart.
  if (written) updateConfig();
  std::memset(macKey, 0, sizeof macKey);
  std::memset(pinKey, 0, sizeof pinKey);
  std::memset(dataKey, 0, sizeof dataKey);
}

int parseLogon(const unsigned char* answer, int answerLength) {
  const unsigned char* message = nullptr;
  int length = telmReadFrame(answer, answerLength, &message);
  if (length < 8) return TELM_NO_RESPONSE;
  if (telmCheckMac(message, length) != TELM_MAC_VERIFIES) {
    TRACE("logon answer MAC wrong\r\n");
    return TELM_BAD_MAC;
  }

  telm::Message m;
  telm::unpackAnswer(answer, answerLength, &m);
  const char* mti = nullptr;
  std::uint32_t mtiLength = 0;
  if (!telm::fieldText(m, 0, &mti, &mtiLength) || mtiLength != 4 ||
      std::memcmp(mti, TELM_MTI_LOGON_ANSWER, 4) != 0) {
    TRACE("logon answer of type [%s]\r\n", mti ? mti : "");
    return TELM_NO_RESPONSE;
  }

  int result = telm::readResponseCode(m);
  if (result == TELM_NO_RESPONSE) return result;
  telm::setClockFromAnswer(m);
  TRACE("************** parseLogon : %d\r\n", result);
  if (result != 0) return result;

  const char* field = nullptr;
  std::uint32_t fieldLength = 0;
  if (telm::fieldText(m, 48, &field, &fieldLength)) {
    TRACE("Bit48...\r\n");
    extractLogonBit48(field);
  }
  if (telm::fieldText(m, 63, &field, &fieldLength)) writeLogonKeys(field);
  return result;
}

}  // namespace

int parseLogonTransactionTELM(const unsigned char* answer, int answerLength) {
  int result = parseLogon(answer, answerLength);
  if (result < 0) TRACE("************** parseLogon : %d\r\n", result);
  return result;
}
