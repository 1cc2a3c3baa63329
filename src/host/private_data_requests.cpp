// Field 48 of requests: the service data followed by the application version (PAV).
#include <sdk.h>

#include <cstring>
#include <string>

#include "host/bounded_text.h"
#include "host/private_data.h"

namespace {

// Builds one element; a null value is sent empty, e.g. a null version packs as "00PAV". The zeroed
// start leaves tag[3] as the terminator.
TaggedElement element(const char* tag, const char* value) {
  TaggedElement e{};
  std::memcpy(e.tag, tag, 3);
  host::copyText(e.value, sizeof e.value, value ? value : "");
  // Measured after copyText cut the value to 255 bytes; packing refuses anything over 99.
  e.length = static_cast<int32_t>(std::strlen(e.value));
  return e;
}

// Appends the elements all together or not at all.
int appendElements(const TaggedElement* elements, int count, char* destination, size_t size) {
  if (!destination || size == 0) return -1;
  // Room for the most an element can pack to, 104 characters (two digits, tag, 99 value), times
  // MAX_TAGGED_ELEMENTS, plus the NUL.
  char packed[MAX_TAGGED_ELEMENTS * 104 + 1] = "";
  if (packTaggedElements(elements, count, packed, sizeof packed) != 0) return -1;
  size_t used = strnlen(destination, size);
  size_t length = std::strlen(packed);
  // Checked before appending, so a field that cannot take every element gets none of them; an
  // unterminated destination reads as full and is refused.
  if (used + length >= size) return -1;
  host::appendText(destination, size, packed, length);
  return 0;
}

}  // namespace

// E.g. version "2.1.9" appends "05PAV2.1.9".
int setVersionBit48(const char* version, char* destination, size_t destinationSize) {
  TaggedElement e[] = {element("PAV", version)};
  return appendElements(e, 1, destination, destinationSize);
}

int setVoucherBit48(const char* voucherCode, const char* version, char* destination,
                    size_t destinationSize) {
  TaggedElement e[] = {element("EOC", voucherCode), element("PAV", version)};
  return appendElements(e, 2, destination, destinationSize);
}

int setTopupBit48(const char* voucherCode, const char* cellphone, const char* version,
                  char* destination, size_t destinationSize) {
  TaggedElement e[] = {element("EOC", voucherCode), element("TPN", cellphone),
                       element("PAV", version)};
  return appendElements(e, 3, destination, destinationSize);
}

int setBillBit48(const char* billId, const char* paymentId, const char* version,
                 char* destination, size_t destinationSize) {
  TaggedElement e[] = {element("BID", billId), element("BPI", paymentId), element("PAV", version)};
  return appendElements(e, 3, destination, destinationSize);
}

int setReverseBit48(const char* date, const char* time, const char* stan, const char* version,
                    char* destination, size_t destinationSize) {
  // A missing date or time just leaves its part out of OTD.
  std::string otd = std::string(date ? date : "") + (time ? time : "");
  TaggedElement e[] = {element("OTD", otd.c_str()), element("OTS", stan), element("PAV", version)};
  return appendElements(e, 3, destination, destinationSize);
}

int setApproveBit48(const char* date, const char* time, const char* stan, const char* rrn,
                    const char* version, char* destination, size_t destinationSize) {
  // The advice carries the century in front of the six-digit date.
  std::string otd = std::string("20") + (date ? date : "") + (time ? time : "");
  // E.g. a six-digit date and a six-digit time make an OTD of 14 characters, packed as
  // "14OTD20...".
  TaggedElement e[] = {element("OTD", otd.c_str()), element("OTS", stan), element("OTR", rrn),
                       element("PAV", version)};
  return appendElements(e, 4, destination, destinationSize);
}
