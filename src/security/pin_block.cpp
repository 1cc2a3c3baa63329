// The PIN block: ISO 9564 format 0 built from the PAN and the PIN as typed, then encrypted under the
// PIN key inside the PIN pad. The clear PIN field and block are wiped as soon as they are used.
#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "iso8583/iso8583.h"
#include "security/pinpad.h"
#include "trace/trace.h"
#include "security/wipe.h"

namespace {
constexpr int kPanFieldSource = 12;  // PAN digits before the check digit
constexpr int kMinPanLength = kPanFieldSource + 1;

bool validPin(const char* pin, int& length) {
  length = 0;
  if (!pin) return false;
  while (pin[length] && length <= 12) {
    if (pin[length] < '0' || pin[length] > '9') return false;
    ++length;
  }
  return length >= 4 && length <= 12;
}
}  // namespace

int formatPinBlock(const char* pan, int panLength, const char* pin, unsigned char* block) {
  int pinLength = 0;
  // A PAN shorter than 13 characters has no 12 digits before its check digit.
  if (!pan || !block || panLength < kMinPanLength ||
      static_cast<int>(strnlen(pan, static_cast<size_t>(panLength))) < panLength ||
      !validPin(pin, pinLength))
    return -1;

  char panField[17];
  if (padLeft(pan + panLength - 13, kPanFieldSource, 16, panField, '0') != 0) return -1;

  char digits[17];
  char pinField[17];
  std::snprintf(digits, sizeof digits, "%s%x%s", "0", pinLength, pin);
  int result = padRight(digits, static_cast<int>(std::strlen(digits)), 16, pinField, 'F');

  unsigned char panBytes[8];
  result = result == 0 ? hexToBytes(panField, 8, panBytes) : result;
  result = result == 0 ? hexToBytes(pinField, 8, block) : result;
  if (result == 0) xorBytes(block, panBytes, 8);

  security::wipe(digits, sizeof digits);
  security::wipe(pinField, sizeof pinField);
  if (result != 0) {
    security::wipe(block, 8);
    return -1;
  }
  return 0;
}

int getPinBlock(const char* pan, int panLength, const char* pin, unsigned char* pinBlock) {
  unsigned char clear[8];
  if (formatPinBlock(pan, panLength, pin, clear) != 0) {
    TRACE("getPinBlock refused: PAN length[%d]", panLength);
    return -1;
  }
  int result = sdkPEDWkDes(PIN_INDEX, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, clear, pinBlock);
  security::wipe(clear, sizeof clear);
  TRACE("getPinBlock PIN[****] result[%d]", result);
  return result;
}
