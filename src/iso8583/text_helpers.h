// Text and byte helpers shared by the host dialect, the PIN pad layer and the dialogs. Results are
// the codec's: 0 success, 1 a bound violation (the destination is then left empty or untouched).
#ifndef PAYTERM_ISO8583_TEXT_HELPERS_H
#define PAYTERM_ISO8583_TEXT_HELPERS_H

#include <cstddef>
#include <cstdint>

// dst (width + 1 bytes) receives width - srcLength fill characters, the source and a NUL at width.
// A source longer than width gives 1 and an empty dst rather than a cut value.
int padLeft(const char* src, int srcLength, int width, char* dst, char fill);
// dst (width + 1 bytes) receives the source, fill characters up to width and a NUL at width.
int padRight(const char* src, int srcLength, int width, char* dst, char fill);

// Each pair of hex characters gives one byte, high nibble first. A character that is not a hex
// digit gives 1 (dst is then only partly written).
int hexToBytes(const char* hex, int byteCount, unsigned char* dst);
// '0'-'9', 'a'-'f', 'A'-'F' give 0-15; anything else 255.
std::uint8_t hexCharValue(char c);
// Writes nibbleCount upper-case hex characters, two per byte; an odd count ends with the high nibble
// of the next byte. No NUL is written.
void bytesToHex(char* dst, const unsigned char* src, int nibbleCount);
// The hex digit of n; '*' for n of 16 or more.
char nibbleToHexLower(unsigned n);
char nibbleToHexUpper(unsigned n);

// dst (length + 1 bytes) receives the bytes in reverse order and a NUL.
void reverseBytes(const unsigned char* src, int length, unsigned char* dst);
void reverseInPlace(unsigned char* buffer, int length);
// Removes every occurrence of c in place.
void removeChar(char* text, char c);
// Copies text from its first character that is not '0' (all zeros give ""). dst may be text itself.
// At most dstSize - 1 characters are copied; a cut copy gives 1.
int removeLeadingZeros(const char* text, char* dst, std::size_t dstSize);
// Removes every non-digit character in place.
void keepDigits(char* text);
// dst[i] ^= src[i].
void xorBytes(unsigned char* dst, const unsigned char* src, int length);

#endif
