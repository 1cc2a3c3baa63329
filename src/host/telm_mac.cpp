// The one check of an answer's MAC: the logon parser and the answer check both ask it, so that no
// answer is believed under a weaker rule than another.
#include "host/telm.h"

#include <cstring>

#include "iso8583/text_helpers.h"
#include "security/pinpad.h"
#include "trace/trace.h"

namespace {

constexpr int kMacLength = 8;
constexpr int kMacKeyLength = 16;

}  // namespace

TelmMacCheck telmCheckMac(const unsigned char* message, int length) {
  if (!message || length < kMacLength) {
    TRACE("MAC check: a message of %d bytes cannot carry a MAC\r\n", length);
    return TELM_MAC_MISSING;
  }
  unsigned char mac[kMacLength];
  int result = getMac(message, length - kMacLength, kMacKeyLength, mac);
  if (result != 0) {
    TRACE("MAC check: getMac failed[%d]\r\n", result);
    return TELM_MAC_NOT_COMPUTED;
  }
  bool same = std::memcmp(mac, message + length - kMacLength, kMacLength) == 0;
  std::memset(mac, 0, sizeof mac);
  if (same) return TELM_MAC_VERIFIES;
  char received[2 * kMacLength + 1] = "";
  bytesToHex(received, message + length - kMacLength, 2 * kMacLength);
  TRACE("MAC check: the received MAC [%s] does not verify\r\n", received);
  return TELM_MAC_WRONG;
}
