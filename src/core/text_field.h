// Copying text into the fixed-size fields of the terminal's records: always cut to the field and
// terminated, and never in the middle of a UTF-8 character (Persian texts are two bytes a letter).
#ifndef PAYTERM_CORE_TEXT_FIELD_H
#define PAYTERM_CORE_TEXT_FIELD_H

#include <cstddef>

// Copies src into dest of capacity bytes (terminator included). Returns true when all of src fit.
bool copyTextField(char* dest, size_t capacity, const char* src);

template <size_t N>
bool copyTextField(char (&dest)[N], const char* src) {
  return copyTextField(dest, N, src);
}

#endif
