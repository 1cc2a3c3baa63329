// Bounded text copies into fixed record fields: cut to the field's capacity on a UTF-8 character
// boundary and always terminated.
#ifndef PAYTERM_HOST_BOUNDED_TEXT_H
#define PAYTERM_HOST_BOUNDED_TEXT_H

#include <cstddef>
#include <cstring>

#include "core/text_field.h"

namespace host {

// The longest prefix of at most room bytes of text[0..length) that ends on a character boundary.
inline size_t utf8Prefix(const char* text, size_t length, size_t room) { return utf8FitLength(text, length, room); }

// Appends length bytes of text to the NUL-terminated destination; true when all of it fitted.
inline bool appendText(char* destination, size_t size, const char* text, size_t length) {
  if (!destination || size == 0) return length == 0;
  size_t used = strnlen(destination, size - 1);
  size_t take = utf8Prefix(text, length, size - 1 - used);
  std::memcpy(destination + used, text, take);
  destination[used + take] = '\0';
  return take == length;
}

// Replaces the destination with the text, cut to fit.
inline void copyText(char* destination, size_t size, const char* text) {
  if (!destination || size == 0) return;
  destination[0] = '\0';
  appendText(destination, size, text, text ? std::strlen(text) : 0);
}

}  // namespace host

#endif
