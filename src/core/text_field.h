// Copying text into the fixed-size fields of the terminal's records: always cut to the field and
// terminated, and never in the middle of a UTF-8 character (Persian texts are two bytes a letter).
// Every subsystem that fills a fixed field goes through these two.
#ifndef PAYTERM_CORE_TEXT_FIELD_H
#define PAYTERM_CORE_TEXT_FIELD_H

#include <cstddef>
#include <cstdint>

// The number of bytes of text (at most length bytes; it stops at a NUL) that fit in room bytes
// without splitting a UTF-8 character.
size_t utf8FitLength(const char* text, size_t length, size_t room);

// Copies src (at most srcLength bytes; it stops at a NUL) into dest of capacity bytes, terminator
// included. Returns true when all of src fit.
bool copyTextField(char* dest, size_t capacity, const char* src, size_t srcLength = SIZE_MAX);

template <size_t N>
bool copyTextField(char (&dest)[N], const char* src) {
  return copyTextField(dest, N, src);
}

#endif
