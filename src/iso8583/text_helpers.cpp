// Text and byte helpers (see text_helpers.h).
#include "iso8583/text_helpers.h"

#include <cstring>

namespace {
// Shared guard of both pads. A null dst or a negative width gives 1 with dst untouched. A negative
// length, a source wider than width, or a null source with a nonzero length gives 1 with dst
// emptied. Only 0 lets the caller write width + 1 bytes.
int padCheck(const char* src, int srcLength, int width, char* dst) {
  if (dst == nullptr || width < 0) return 1;
  if (srcLength < 0 || srcLength > width || (srcLength > 0 && src == nullptr)) {
    dst[0] = '\0';
    return 1;
  }
  return 0;
}
}  // namespace

int padLeft(const char* src, int srcLength, int width, char* dst, char fill) {
  if (padCheck(src, srcLength, width, dst) != 0) return 1;
  int fillCount = width - srcLength;
  // The source moves before the fill is written, so an in-place call still works: "42" with dst ==
  // src, width 5 and fill '0' moves to positions 3-4, then "000" goes in front, giving "00042".
  std::memmove(dst + fillCount, src, static_cast<std::size_t>(srcLength));  // src may be dst
  std::memset(dst, fill, static_cast<std::size_t>(fillCount));
  dst[width] = '\0';
  return 0;
}

int padRight(const char* src, int srcLength, int width, char* dst, char fill) {
  if (padCheck(src, srcLength, width, dst) != 0) return 1;
  std::memmove(dst, src, static_cast<std::size_t>(srcLength));
  std::memset(dst + srcLength, fill, static_cast<std::size_t>(width - srcLength));
  dst[width] = '\0';
  return 0;
}

std::uint8_t hexCharValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return 255;
}

int hexToBytes(const char* hex, int byteCount, unsigned char* dst) {
  for (int i = 0; i < byteCount; ++i) {
    std::uint8_t high = hexCharValue(hex[2 * i]);
    if (high > 15) return 1;  // also stops at a NUL of a short text
    std::uint8_t low = hexCharValue(hex[2 * i + 1]);
    if (low > 15) return 1;
    // "3F" gives high 3 and low 15, so 3 << 4 | 15 makes the byte 0x3F.
    dst[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return 0;
}

char nibbleToHexLower(unsigned n) { return n < 16 ? "0123456789abcdef"[n] : '*'; }
char nibbleToHexUpper(unsigned n) { return n < 16 ? "0123456789ABCDEF"[n] : '*'; }

void bytesToHex(char* dst, const unsigned char* src, int nibbleCount) {
  for (int i = 0; i < nibbleCount; ++i) {
    unsigned byte = src[i / 2];
    // Even i takes the high nibble of byte i / 2 and odd i the low one, so byte 0xA5 gives 'A'
    // then '5'.
    dst[i] = nibbleToHexUpper(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
  }
}

void reverseBytes(const unsigned char* src, int length, unsigned char* dst) {
  // Clamping makes a negative length write only the NUL at dst[0].
  if (length < 0) length = 0;
  for (int i = 0; i < length; ++i) dst[i] = src[length - 1 - i];
  dst[length] = '\0';
}

void reverseInPlace(unsigned char* buffer, int length) {
  // The two indices meet in the middle: a length of 1 or less swaps nothing, and an odd length
  // leaves the middle byte where it is.
  for (int i = 0, j = length - 1; i < j; ++i, --j) {
    unsigned char t = buffer[i];
    buffer[i] = buffer[j];
    buffer[j] = t;
  }
}

void removeChar(char* text, char c) {
  // out never runs ahead of in, so the kept characters can be written back into the buffer being
  // read.
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (*in != c) *out++ = *in;
  }
  *out = '\0';
}

int removeLeadingZeros(const char* text, char* dst, std::size_t dstSize) {
  if (dst == nullptr || dstSize == 0) return 1;
  while (*text == '0') ++text;
  std::size_t length = std::strlen(text);
  int result = 0;
  // "00120" with dstSize 3 skips the zeros, cuts "120" to "12" and returns 1.
  if (length >= dstSize) {
    length = dstSize - 1;
    result = 1;
  }
  // The copy must be memmove because dst and text may overlap.
  std::memmove(dst, text, length);
  dst[length] = '\0';
  return result;
}

void keepDigits(char* text) {
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (*in >= '0' && *in <= '9') *out++ = *in;
  }
  *out = '\0';
}

void xorBytes(unsigned char* dst, const unsigned char* src, int length) {
  for (int i = 0; i < length; ++i) dst[i] ^= src[i];
}
