#include "core/text_field.h"

#include <cstring>

size_t utf8FitLength(const char* text, size_t length, size_t room) {
  if (!text) return 0;
  size_t n = strnlen(text, length);
  if (n <= room) return n;
  // Step back over continuation bytes (10xxxxxx) so that the cut falls between characters.
  size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

bool copyTextField(char* dest, size_t capacity, const char* src, size_t srcLength) {
  if (!dest || capacity == 0) return false;
  size_t length = src ? strnlen(src, srcLength) : 0;
  size_t n = utf8FitLength(src, length, capacity - 1);
  if (n) std::memmove(dest, src, n);
  dest[n] = '\0';
  return n == length;
}
