// The tagged-element format: "%02d" value length, a three-character tag, the value; no separator.
#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "host/bounded_text.h"
#include "host/private_data.h"

namespace {
constexpr int kHeader = 5;  // two length digits and the tag
constexpr int kMaxValue = 99;

// The value length of the element that stands whole at p in the first total characters of text:
// two digits 01 to 99, the tag and that many characters. 0 where none does, which ends the field:
// a zero length, a length that is not two digits, an element running past the text.
size_t elementAt(const char* text, size_t total, size_t p) {
  if (total - p < kHeader) return 0;
  char hi = text[p], lo = text[p + 1];
  if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return 0;
  size_t length = static_cast<size_t>((hi - '0') * 10 + (lo - '0'));
  return p + kHeader + length <= total ? length : 0;
}
}  // namespace

int packTaggedElements(const TaggedElement* elements, int count, char* destination,
                       size_t destinationSize) {
  if (!destination || destinationSize == 0) return -1;
  for (int i = 0; i < count; ++i) {
    const TaggedElement& e = elements[i];
    size_t valueLength = strnlen(e.value, sizeof e.value);
    // The length travels as two digits: a longer value cannot be sent whole.
    if (valueLength > static_cast<size_t>(kMaxValue)) return -1;
    char element[kHeader + kMaxValue + 1];
    int n = std::snprintf(element, sizeof element, "%02d%.3s%s", static_cast<int>(valueLength),
                          e.tag, e.value);
    size_t used = strnlen(destination, destinationSize);
    if (n < 0 || used + static_cast<size_t>(n) >= destinationSize) return -1;
    host::appendText(destination, destinationSize, element, static_cast<size_t>(n));
  }
  return 0;
}

int unpackTaggedElements(const char* text, TaggedElement* elements) {
  if (!text || !elements) return 0;
  size_t total = std::strlen(text);
  size_t p = 0;
  int count = 0;
  for (size_t length; count < MAX_TAGGED_ELEMENTS && (length = elementAt(text, total, p)) != 0;
       p += kHeader + length) {
    TaggedElement& e = elements[count++];
    e.length = static_cast<int32_t>(length);
    std::memcpy(e.tag, text + p + 2, 3);
    e.tag[3] = '\0';
    std::memcpy(e.value, text + p + kHeader, length);
    e.value[length] = '\0';
  }
  return count;
}

bool wholeTaggedElements(const char* text, size_t length) {
  if (!text) return length == 0;
  // Unpacking reads up to the first NUL: what lies behind one would never be read.
  if (strnlen(text, length) != length) return false;
  size_t p = 0;
  int count = 0;
  for (size_t valueLength; count < MAX_TAGGED_ELEMENTS && (valueLength = elementAt(text, length, p)) != 0;
       p += kHeader + valueLength)
    ++count;
  return p == length;
}
