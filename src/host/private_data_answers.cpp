// Field 48 and field 63 of answers: voucher, bill text and the logon's working keys.
#include <sdk.h>

#include <cstring>

#include "iso8583/iso8583.h"
#include "host/bounded_text.h"
#include "host/private_data.h"
#include "security/pinpad.h"
#include "trace/trace.h"

namespace {


// Compares four bytes, so the terminator at index 3 must match too: only exact three-character
// tags count.
bool isTag(const TaggedElement& e, const char* tag) { return std::memcmp(e.tag, tag, 4) == 0; }

// A working-key or voucher-PIN cryptogram: exactly 32 hex digits.
bool isCryptogramHex(const TaggedElement& e) {
  if (e.length != LOGON_KEY_HEX_LENGTH) return false;
  for (int i = 0; i < LOGON_KEY_HEX_LENGTH; ++i)
    if (hexCharValue(e.value[i]) > 15) return false;
  return true;
}

// Volatile writes keep the zeroing of buffers that are not read again afterwards.
void wipe(void* data, size_t length) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (length--) *p++ = 0;
}

// The voucher PIN: two 8-byte halves decrypted under the data key. The PIN output is left empty
// when the PIN pad refuses, so a failed decryption never shows as a PIN.
void decryptVoucherPin(const TaggedElement& e, char* pin, size_t pinSize) {
  if (!pin || pinSize == 0) return;
  pin[0] = '\0';
  unsigned char cipher[16];
  unsigned char clear[17] = {0};
  // isCryptogramHex has already checked that the 32 hex digits here are valid; they become two
  // 8-byte blocks.
  hexToBytes(e.value, 16, cipher);
  int first = sdkPEDWkDes(DTK_INDEX, SDK_PED_DES_TRIPLE, SDK_PED_DECRYPT, cipher, clear);
  int second = sdkPEDWkDes(DTK_INDEX, SDK_PED_DES_TRIPLE, SDK_PED_DECRYPT, cipher + 8, clear + 8);
  if (first == SDK_OK && second == SDK_OK) {
    // The PIN ends at the first NUL of the clear text; clear[16] stays zero, so the PIN is at most
    // 16 characters.
    size_t length = strnlen(reinterpret_cast<char*>(clear), 16);
    host::appendText(pin, pinSize, reinterpret_cast<char*>(clear), length);
  }
  TRACE("CHARGE_PIN[%s]", "****");
  wipe(clear, sizeof clear);
}

}  // namespace

// Outputs of absent tags keep their contents; a repeated tag is applied again, so the last one
// applied wins.
int extractVoucherBit48(const char* field48, char* serial, size_t serialSize, char* pin,
                        size_t pinSize, char* extra, size_t extraSize) {
  TaggedElement elements[MAX_TAGGED_ELEMENTS];
  int count = unpackTaggedElements(field48, elements);
  for (int i = 0; i < count; ++i) {
    const TaggedElement& e = elements[i];
    if (isTag(e, "ESC")) {
      host::copyText(serial, serialSize, e.value);
    } else if (isTag(e, "EPC")) {
      if (isCryptogramHex(e)) decryptVoucherPin(e, pin, pinSize);
      else TRACE("EPC skipped: length[%d]", e.length);
    } else if (isTag(e, "ERA")) {
      host::copyText(extra, extraSize, e.value);
    }
  }
  // The elements held the PIN cryptogram, so they are zeroed before returning.
  wipe(elements, sizeof elements);
  return count;
}

// output is not cleared here: each BON element's text is appended after what it already holds.
int extractBillBit48(const char* field48, char* output, size_t outputSize) {
  TaggedElement elements[MAX_TAGGED_ELEMENTS];
  int count = unpackTaggedElements(field48, elements);
  for (int i = 0; i < count; ++i)
    if (isTag(elements[i], "BON"))
      convertHostText(elements[i].value, elements[i].length, output, outputSize);
  return count;
}

int extractLogonKeys(const char* field63, char* macKey, char* pinKey, char* dataKey) {
  TaggedElement elements[MAX_TAGGED_ELEMENTS];
  int count = unpackTaggedElements(field63, elements);
  for (int i = 0; i < count; ++i) {
    const TaggedElement& e = elements[i];
    char* out = isTag(e, "MCK") ? macKey : isTag(e, "PNK") ? pinKey : isTag(e, "DTK") ? dataKey
                                                                                       : nullptr;
    if (!out) continue;
    // A malformed key leaves the output as it was, so an earlier valid element with the same tag
    // still stands.
    if (!isCryptogramHex(e)) {
      TRACE("%s skipped: length[%d]", e.tag, e.length);
      continue;
    }
    // Copies 33 bytes: the 32 digits and the terminator that unpacking put after them.
    std::memcpy(out, e.value, LOGON_KEY_HEX_LENGTH + 1);
  }
  wipe(elements, sizeof elements);
  return count;
}
