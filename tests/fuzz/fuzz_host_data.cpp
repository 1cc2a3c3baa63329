// libFuzzer target: the private data of host answers (fields 48 and 63) and the host's Persian
// text, through the tagged-element reader and every extractor, each writing into a buffer of
// exactly the size it is handed (chosen by the first input byte), so that one byte too many is
// caught. Besides "no crash" it checks what the readers promise: elements of 1 to 99 characters
// with a three-character tag, at most 20 of them; outputs terminated inside their buffers; a
// logon key either absent or exactly 32 hex digits.
#include <sdk.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "host/private_data.h"

namespace {

// A buffer of exactly n bytes on the heap, empty text.
std::unique_ptr<char[]> buffer(size_t n) {
  std::unique_ptr<char[]> b(new char[n]);
  b[0] = '\0';
  return b;
}

void terminatedWithin(const char* text, size_t size) {
  if (strnlen(text, size) >= size) __builtin_trap();
}

void taggedElements(const char* text) {
  TaggedElement elements[MAX_TAGGED_ELEMENTS];
  int count = unpackTaggedElements(text, elements);
  if (count < 0 || count > MAX_TAGGED_ELEMENTS) __builtin_trap();
  for (int i = 0; i < count; ++i) {
    const TaggedElement& e = elements[i];
    if (e.length < 1 || e.length > 99) __builtin_trap();
    if (strnlen(e.tag, sizeof e.tag) != 3) __builtin_trap();
    if (strnlen(e.value, sizeof e.value) != static_cast<size_t>(e.length)) __builtin_trap();
  }
}

void logonKeys(const char* text) {
  auto mac = buffer(LOGON_KEY_HEX_LENGTH + 1), pin = buffer(LOGON_KEY_HEX_LENGTH + 1),
       data = buffer(LOGON_KEY_HEX_LENGTH + 1);
  extractLogonKeys(text, mac.get(), pin.get(), data.get());
  for (const char* key : {mac.get(), pin.get(), data.get()}) {
    size_t n = strnlen(key, LOGON_KEY_HEX_LENGTH + 1);
    if (n != 0 && n != LOGON_KEY_HEX_LENGTH) __builtin_trap();
  }
}

}  // namespace

// The PIN pad of this build: a reversible scramble, enough for the voucher PIN's path.
extern "C" int sdkPEDWkDes(int, int, int, const unsigned char* in, unsigned char* out) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(in[i] ^ 0x30);
  return SDK_OK;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const size_t room = 1 + data[0] % 64;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);   // NUL-terminated copy

  taggedElements(text.c_str());
  logonKeys(text.c_str());

  auto serial = buffer(room), pin = buffer(room), extra = buffer(room);
  extractVoucherBit48(text.c_str(), serial.get(), room, pin.get(), room, extra.get(), room);
  for (const char* out : {serial.get(), pin.get(), extra.get()}) terminatedWithin(out, room);

  auto bill = buffer(room);
  extractBillBit48(text.c_str(), bill.get(), room);
  terminatedWithin(bill.get(), room);

  // The host text reads hexLength characters at most, and no further than a NUL: hand it the
  // raw bytes without a terminator, with a length past their end.
  auto hex = std::make_unique<char[]>(size - 1 + 1);
  std::memcpy(hex.get(), data + 1, size - 1);
  hex[size - 1] = '\0';
  auto shown = buffer(room);
  convertHostText(hex.get(), static_cast<int>(size) + 16, shown.get(), room);
  terminatedWithin(shown.get(), room);
  return 0;
}
