#include "display/reading_order.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "display/text.h"

namespace termsdk::text {
namespace {

struct Char {
  size_t at = 0, size = 0;  // its bytes in the text
  uint32_t code = 0;
};

std::vector<Char> splitChars(const std::string& s) {
  std::vector<Char> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    uint32_t code = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        n = 1, code = 0xFFFD;  // a broken sequence: its lead byte stands alone
        break;
      }
      code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out.push_back({i, n, code});
    i += n;
  }
  return out;
}

bool isDigit(uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 0x06F0 && c <= 0x06F9) || (c >= 0x0660 && c <= 0x0669);
}
bool isLatinLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool readsLeftToRight(uint32_t c) { return isDigit(c) || isLatinLetter(c); }

// What may stand between two characters of one left-to-right run: inside a number its
// separators (thousands, decimal, date, time, a masked card's stars); beside a Latin word also
// blanks and other ASCII punctuation.
bool numberSeparator(uint32_t c) {
  return c == ',' || c == '.' || c == '/' || c == ':' || c == '-' || c == '*' || c == 0x066B || c == 0x066C;
}
bool joins(const std::vector<Char>& chars, size_t from, size_t to, uint32_t before, uint32_t after) {
  const bool latin = (isLatinLetter(before) || isLatinLetter(after)) && before < 0x80 && after < 0x80;
  for (size_t k = from; k < to; ++k) {
    const uint32_t c = chars[k].code;
    if (latin ? c >= 0x80 : !numberSeparator(c)) return false;
  }
  return true;
}

}  // namespace

std::string readingOrder(const std::string& utf8) {
  if (!hasArabicScript(utf8)) return utf8;
  const std::vector<Char> chars = splitChars(utf8);
  std::vector<size_t> order(chars.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (size_t i = 0; i < chars.size();) {
    if (!readsLeftToRight(chars[i].code)) {
      ++i;
      continue;
    }
    size_t last = i;  // the run's last left-to-right character
    for (size_t next = i + 1; next < chars.size(); ++next) {
      if (!readsLeftToRight(chars[next].code)) continue;
      if (!joins(chars, last + 1, next, chars[last].code, chars[next].code)) break;
      last = next;
    }
    std::reverse(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(last) + 1);
    i = last + 1;
  }
  std::string out;
  out.reserve(utf8.size());
  for (size_t k : order) out.append(utf8, chars[k].at, chars[k].size);
  return out;
}

}  // namespace termsdk::text
