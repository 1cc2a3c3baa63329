/*
 * Turns UTF-8 text into host code-page bytes, two upper-case hex digits per byte: encodeHostText
 * decodes each character with nextChar, maps digits by range and everything else through kCodes,
 * and stops at the first character with no code.
 */
#include "host_text_encode.h"

#include <cstdint>

namespace acquirer {

namespace {

struct Code {
  char32_t ch;
  std::uint8_t byte;
};

// One code per character: the first byte the terminal's table gives for it.
constexpr Code kCodes[] = {
    {U' ', 0x20},     {U'\u060C', 0x8A}, {U'~', 0x8B},      {U'\u061F', 0x8C}, {U'\u0622', 0x8D},
    {U'\u0626', 0x8E}, {U'\u0621', 0x8F}, {U'\u0627', 0x90}, {U'\u0628', 0x92}, {U'\u067E', 0x94},
    {U'\u062A', 0x96}, {U'\u062B', 0x98}, {U'\u062C', 0x9A}, {U'\u0686', 0x9C}, {U'\u062D', 0x9E},
    {U'\u062E', 0xA0}, {U'\u062F', 0xA2}, {U'\u0630', 0xA3}, {U'\u0631', 0xA4}, {U'\u0632', 0xA5},
    {U'\u0698', 0xA6}, {U'\u0633', 0xA7}, {U'\u0634', 0xA9}, {U'\u0635', 0xAB}, {U'\u0636', 0xAD},
    {U'\u0637', 0xAF}, {U'\u0638', 0xE0}, {U'\u0639', 0xE1}, {U'\u063A', 0xE5}, {U'\u0641', 0xE9},
    {U'\u0642', 0xEB}, {U'\u06A9', 0xED}, {U'\u0643', 0xED}, {U'\u06AF', 0xEF}, {U'\u0644', 0xF1},
    {U'\u0645', 0xF4}, {U'\u0646', 0xF6}, {U'\u0648', 0xF8}, {U'\u0647', 0xF9}, {U'\u06CC', 0xFC},
    {U'\u064A', 0xFC},
};

// Decodes one UTF-8 character at i; 0xFFFFFFFF for a malformed sequence.
char32_t nextChar(const std::string& s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  // The lead byte fixes how many continuation bytes follow; a stray continuation byte (0x80 to
  // 0xBF) as lead gives -1 and fails.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0 || i + static_cast<size_t>(extra) > s.size()) return 0xFFFFFFFF;
  // The mask keeps the lead byte's payload bits, e.g. 0xD8 0xA8: 0xD8 & 0x1F = 0x18, then (0x18 <<
  // 6) | 0x28 = 0x628.
  char32_t value = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i++]);
    if ((d & 0xC0) != 0x80) return 0xFFFFFFFF;
    value = (value << 6) | (d & 0x3F);
  }
  return value;
}

}  // namespace

bool encodeHostText(const std::string& utf8, std::string& hex, std::string& unmapped) {
  static const char kHex[] = "0123456789ABCDEF";
  hex.clear();
  size_t i = 0;
  while (i < utf8.size()) {
    size_t start = i;
    char32_t ch = nextChar(utf8, i);
    int byte = -1;
    // Digits of all three scripts share one byte range: '7', U+06F7 and U+0667 each give 0x87.
    if (ch >= U'0' && ch <= U'9') byte = 0x80 + static_cast<int>(ch - U'0');
    else if (ch >= U'\u06F0' && ch <= U'\u06F9') byte = 0x80 + static_cast<int>(ch - U'\u06F0');
    else if (ch >= U'\u0660' && ch <= U'\u0669') byte = 0x80 + static_cast<int>(ch - U'\u0660');
    else if (ch == U'\u200C') continue;
    else
      for (const auto& code : kCodes)
        if (code.ch == ch) byte = code.byte;
    // A malformed sequence decodes to 0xFFFFFFFF, which no code matches, so it fails here too; hex
    // then holds only the characters before it.
    if (byte < 0) {
      unmapped = utf8.substr(start, i - start);
      return false;
    }
    // High nibble first, so byte 0x9A appends "9A".
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0xF];
  }
  return true;
}

}  // namespace acquirer
