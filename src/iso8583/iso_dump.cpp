// The dump of a message for the debug trace, and the one rule for showing a value to people that
// the dump and paytool share. The trace must never carry card data or secrets in clear: each value
// is shown as its table row says (card number and track 2 masked, the PIN block and the key field
// hidden, the cryptograms among tagged elements hidden); every other value is written as it is
// (binary values too, up to their first NUL), but the MAC, which is written in hex.
#include <cstdio>
#include <cstring>

#include "iso8583/iso8583.h"
#include "iso8583/iso_internal.h"
#include "iso8583/text_helpers.h"

namespace {
// Tagged elements whose value is a secret: the voucher PIN cryptogram and the three working-key
// cryptograms of a logon answer.
const char* const SECRET_TAGS[] = {"EPC", "MCK", "PNK", "DTK"};
}  // namespace

bool isoSecretTag(const char* tag) {
  if (tag == nullptr) return false;
  for (const char* secret : SECRET_TAGS) {
    if (std::strncmp(tag, secret, 3) == 0) return true;
  }
  return false;
}

namespace {

const char LINE_END[] = "\r\n";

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

// Elements of two length digits, a three-character tag and the value, one after another. Where
// the text stops being well-formed the rest is hidden: it may be a secret the walk did not reach.
void putTagged(Text& out, const char* value, std::size_t n) {
  std::size_t at = 0;
  while (at < n) {
    if (n - at < 5 || value[at] < '0' || value[at] > '9' || value[at + 1] < '0' ||
        value[at + 1] > '9') {
      break;
    }
    std::size_t length = static_cast<std::size_t>((value[at] - '0') * 10 + (value[at + 1] - '0'));
    if (length == 0 || n - at - 5 < length) break;
    out.put(value + at, 5);
    if (isoSecretTag(value + at + 2)) out.put("****");
    else out.put(value + at + 5, length);
    at += 5 + length;
  }
  if (at < n) out.put("****");
}

// Every byte of a binary value, so that a MAC with a NUL or a control byte still reads whole.
void putHex(Text& out, std::uint32_t fieldLength, const char* value, std::size_t n) {
  if (n == 2u * fieldLength) {
    out.put(value, n);
    return;
  }
  char pair[3] = "";
  for (std::size_t i = 0; i < n; ++i) {
    bytesToHex(pair, reinterpret_cast<const unsigned char*>(value) + i, 2);
    out.put(pair, 2);
  }
}

// value holds n bytes; every kind but Hex reads it as text, up to its first NUL.
void putValue(Text& out, const IsoFieldDef& row, const char* value, std::size_t n) {
  IsoShown shown = row.shown;
  if (shown == IsoShown::Hex) return putHex(out, row.length, value, n);
  n = strnlen(value, n);
  switch (shown) {
    case IsoShown::Hex: break;
    case IsoShown::Clear: out.put(value, n); break;
    case IsoShown::Hidden: out.put("****"); break;
    case IsoShown::CardNumber: putMaskedNumber(out, value, n); break;
    case IsoShown::Track2: {
      // The card number up to the separator; the rest (expiry, service code, discretionary data)
      // is hidden.
      std::size_t pan = 0;
      while (pan < n && value[pan] != '=' && value[pan] != 'D') ++pan;
      putMaskedNumber(out, value, pan);
      if (pan < n) out.put("=***");
      break;
    }
    case IsoShown::TaggedSecrets: putTagged(out, value, n); break;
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
    const char* value = reinterpret_cast<const char*>(slot.value);
    putValue(out, defs->rows[index], value, slot.length);
    out.put(LINE_END);
  }
  std::snprintf(line, sizeof(line), "------------------------------------------------%s%s",
                LINE_END, LINE_END);
  out.put(line);
  return out.cut() ? ISO_FAIL : ISO_OK;
}

int isoShowValue(const IsoFieldDef& row, const char* value, std::uint32_t length, char* text,
                 std::size_t textSize) {
  if (text == nullptr || textSize == 0) return ISO_FAIL;
  Text out(text, textSize);
  if (value != nullptr) putValue(out, row, value, length);
  return out.cut() ? ISO_FAIL : ISO_OK;
}
