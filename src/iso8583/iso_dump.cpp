// The dump of a message for the debug trace. The trace must never carry card data or secrets in
// clear, so the card number and track 2 are masked and the PIN block and the key field are hidden;
// every other value is written as it is (binary values too, up to their first NUL).
#include <cstdio>
#include <cstring>

#include "iso8583/iso8583.h"
#include "iso8583/iso_internal.h"

namespace {

const char LINE_END[] = "\r\n";

enum class Shown { Clear, CardNumber, Track2, Hidden };

// Field 2 the card number, 35 track 2, 52 the PIN block, 63 the working keys of a logon answer.
Shown shownAs(int index) {
  switch (index) {
    case 2: return Shown::CardNumber;
    case 35: return Shown::Track2;
    case 52:
    case 63: return Shown::Hidden;
    default: return Shown::Clear;
  }
}

class Text {
 public:
  Text(char* buffer, std::size_t size) : p_(buffer), left_(size) {
    if (left_ > 0) *p_ = '\0';
  }
  void put(const char* s, std::size_t n) {
    if (left_ == 0) {
      cut_ = true;
      return;
    }
    if (n >= left_) {
      n = left_ - 1;
      cut_ = true;
    }
    std::memcpy(p_, s, n);
    p_ += n;
    left_ -= n;
    *p_ = '\0';
  }
  void put(const char* s) { put(s, std::strlen(s)); }
  bool cut() const { return cut_; }

 private:
  char* p_;
  std::size_t left_;
  bool cut_ = false;
};

// First six, "***", last four, as on the receipt; a number too short to keep both ends is hidden.
void putMaskedNumber(Text& out, const char* digits, std::size_t n) {
  if (n < 10) {
    out.put("****");
    return;
  }
  out.put(digits, 6);
  out.put("***");
  out.put(digits + n - 4, 4);
}

void putValue(Text& out, int index, const IsoSlot& slot) {
  const char* value = reinterpret_cast<const char*>(slot.value);
  std::size_t n = strnlen(value, slot.length);  // binary values stop at their first NUL
  switch (shownAs(index)) {
    case Shown::Clear: out.put(value, n); break;
    case Shown::Hidden: out.put("****"); break;
    case Shown::CardNumber: putMaskedNumber(out, value, n); break;
    case Shown::Track2: {
      // The card number up to the separator; the rest (expiry, service code, discretionary data)
      // is hidden.
      std::size_t pan = std::strcspn(value, "=D");
      putMaskedNumber(out, value, pan < n ? pan : n);
      if (pan < n) out.put("=***");
      break;
    }
  }
}

}  // namespace

int isoMsgDump(const IsoDefs* defs, const IsoMsg* msg, char* text, std::size_t textSize) {
  if (defs == nullptr || msg == nullptr || text == nullptr || textSize == 0 ||
      (defs->rows == nullptr && defs->count > 0)) {
    return ISO_FAIL;
  }
  Text out(text, textSize);
  char line[64];
  std::snprintf(line, sizeof(line), "%s--------------- ISO8583 MSG DUMP ---------------%s",
                LINE_END, LINE_END);
  out.put(line);
  int fields = iso_internal::visibleFields(defs);
  for (int index = 0; index < fields; ++index) {
    const IsoSlot& slot = msg->slots[index];
    if (slot.value == nullptr) continue;
    std::snprintf(line, sizeof(line), "[%03d] [%02u] ", index, slot.length);
    out.put(line);
    putValue(out, index, slot);
    out.put(LINE_END);
  }
  std::snprintf(line, sizeof(line), "------------------------------------------------%s%s",
                LINE_END, LINE_END);
  out.put(line);
  return out.cut() ? ISO_FAIL : ISO_OK;
}
