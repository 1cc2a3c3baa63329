// The text and byte helpers, case by case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "iso8583/text_helpers.h"

namespace {

// `result` is the expected return code. `left` and `right` are the expected outputs of `padLeft`
// and `padRight`, and an empty one means a refusal leaves an empty string.
struct PadCase {
  std::string src;
  int width;
  int result;
  const char* left;
  const char* right;
};

TEST(TextHelpers, PadLeftAndRight) {
  const PadCase cases[] = {
      {"123", 6, 0, "000123", "123000"},
      {"123456", 6, 0, "123456", "123456"},
      {"", 3, 0, "000", "000"},
      // Longer than the width: refused, not cut (a cut amount would be a different amount).
      {"1234567", 6, 1, "", ""},
  };
  for (const PadCase& c : cases) {
    SCOPED_TRACE(c.src);
    char dst[16];
    // Pre-filling with '#' shows exactly which bytes the pad wrote.
    std::memset(dst, '#', sizeof(dst));
    EXPECT_EQ(padLeft(c.src.c_str(), static_cast<int>(c.src.size()), c.width, dst, '0'), c.result);
    EXPECT_STREQ(dst, c.left);
    // The terminator sits at `dst[width]`, and the byte after it must stay '#': for width 6 that
    // is `dst[7]`, even in the refused case.
    EXPECT_EQ(dst[c.width + 1], '#');
    std::memset(dst, '#', sizeof(dst));
    EXPECT_EQ(padRight(c.src.c_str(), static_cast<int>(c.src.size()), c.width, dst, '0'),
              c.result);
    EXPECT_STREQ(dst, c.right);
  }
  // Source and destination may be the same buffer: "42" padded to 5 with spaces becomes "   42".
  char inPlace[8] = "42";
  EXPECT_EQ(padLeft(inPlace, 2, 5, inPlace, ' '), 0);
  EXPECT_STREQ(inPlace, "   42");
}

TEST(TextHelpers, HexConversions) {
  unsigned char out[4] = {};
  // The count is in bytes, so 3 consumes six hex digits, in either case.
  EXPECT_EQ(hexToBytes("0aF9c3", 3, out), 0);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xF9);
  EXPECT_EQ(out[2], 0xC3);
  EXPECT_EQ(hexToBytes("0G", 1, out), 1);
  // One byte needs two digits, and here the second is the NUL, which is not a hex digit, so the
  // call returns 1.
  EXPECT_EQ(hexToBytes("A", 1, out), 1);  // stops at the NUL of a short text

  for (char c : std::string("0123456789abcdefABCDEF")) {
    EXPECT_LT(hexCharValue(c), 16) << c;
  }
  // '/', ':', '@' and '`' sit right next to the digit and letter ranges, so they check the range
  // edges. Every non-hex character gives 255.
  for (char c : {'g', 'G', ' ', '\0', '/', ':', '@', '`'}) EXPECT_EQ(hexCharValue(c), 255) << c;

  const unsigned char bytes[] = {0x01, 0xAB, 0xF0};
  char hex[8];
  std::memset(hex, '#', sizeof(hex));
  // The count is in nibbles, and no terminator is written: the sixth character stays '#'.
  bytesToHex(hex, bytes, 5);  // odd: ends with the high nibble of the third byte
  EXPECT_EQ(std::string(hex, 6), "01ABF#");

  EXPECT_EQ(nibbleToHexLower(11), 'b');
  EXPECT_EQ(nibbleToHexUpper(11), 'B');
  // A value above 15 gives '*' rather than a digit.
  EXPECT_EQ(nibbleToHexLower(16), '*');
  EXPECT_EQ(nibbleToHexUpper(200), '*');
}

TEST(TextHelpers, ByteOrderAndXor) {
  const unsigned char src[] = {1, 2, 3, 4, 5};
  unsigned char dst[6];
  std::memset(dst, 0xEE, sizeof(dst));
  reverseBytes(src, 5, dst);
  // Five bytes are reversed, and the sixth must be 0 where it was 0xEE, so `reverseBytes` also
  // writes a zero after the output.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dst), 6), std::string("\5\4\3\2\1\0", 6));

  // Only the first `length` bytes are reversed and the rest are untouched; lengths 0 and 1 change
  // nothing.
  for (int length : {0, 1, 4, 5}) {
    unsigned char buffer[] = {1, 2, 3, 4, 5};
    reverseInPlace(buffer, length);
    for (int i = 0; i < length; ++i) EXPECT_EQ(buffer[i], length - i) << length;
    for (int i = length; i < 5; ++i) EXPECT_EQ(buffer[i], i + 1) << length;
  }

  unsigned char a[] = {0xFF, 0x0F, 0x00};
  const unsigned char b[] = {0x0F, 0x0F, 0xA5};
  xorBytes(a, b, 3);
  EXPECT_EQ(a[0], 0xF0);
  EXPECT_EQ(a[1], 0x00);
  EXPECT_EQ(a[2], 0xA5);
}

// `removeChar` drops only commas and `keepDigits` keeps only 0 to 9. `removeLeadingZeros` strips
// only leading '0' characters, so "0000" becomes empty and "a0b,1-" is unchanged.
TEST(TextHelpers, TextCleaners) {
  struct {
    const char* in;
    const char* noCommas;
    const char* digits;
    const char* noZeros;
  } cases[] = {
      {"1,500,000", "1500000", "1500000", "1,500,000"},
      {"000120", "000120", "000120", "120"},
      {"0000", "0000", "0000", ""},
      {"", "", "", ""},
      {"a0b,1-", "a0b1-", "01", "a0b,1-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    char text[32];
    std::strcpy(text, c.in);
    removeChar(text, ',');
    EXPECT_STREQ(text, c.noCommas);
    std::strcpy(text, c.in);
    keepDigits(text);
    EXPECT_STREQ(text, c.digits);
    char dst[32];
    EXPECT_EQ(removeLeadingZeros(c.in, dst, sizeof(dst)), 0);
    EXPECT_STREQ(dst, c.noZeros);
  }
  char text[] = "000123";
  EXPECT_EQ(removeLeadingZeros(text, text, sizeof(text)), 0);  // in place
  EXPECT_STREQ(text, "123");
  char small[3];
  // A destination of 3 holds two characters and a NUL: the result is cut to "12" and the call
  // returns 1.
  EXPECT_EQ(removeLeadingZeros("0012345", small, sizeof(small)), 1);
  EXPECT_STREQ(small, "12");
}

}  // namespace
