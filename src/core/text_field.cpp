#include "core/text_field.h"

#include <cstring>

bool copyTextField(char* dest, size_t capacity, const char* src) {
  if (!dest || capacity == 0) return false;
  if (!src) src = "";
  size_t length = std::strlen(src);
  size_t n = length < capacity - 1 ? length : capacity - 1;
  if (n < length) {
    // Step back over UTF-8 continuation bytes so the cut falls between characters.
    while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
  }
  std::memmove(dest, src, n);
  dest[n] = '\0';
  return n == length;
}
