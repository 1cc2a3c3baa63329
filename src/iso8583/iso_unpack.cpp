// Unpacking: bytes from the host into a message. Every read is checked against the end of the
// input: a prefix, field or bitmap that runs past it fails the message instead of reading on.
#include <cstring>

#include "iso8583/iso8583.h"
#include "iso8583/iso_internal.h"
#include "sdk.h"
#include "trace/trace.h"

using iso_internal::report;

namespace {

class Reader {
 public:
  Reader(const unsigned char* p, std::uint32_t length) : p_(p), end_(p + length) {}
  std::uint32_t left() const { return static_cast<std::uint32_t>(end_ - p_); }
  const unsigned char* take(std::uint32_t n) {  // caller checked left()
    const unsigned char* at = p_;
    p_ += n;
    return at;
  }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
};

struct FieldUnpacker {
  IsoMsg* msg;
  Reader& in;
  IsoError* error;
  bool announced[ISO_FIELD_COUNT] = {};
  bool announcedBeyondTable = false;

  int pastEnd(int index, const char* what, std::uint32_t need) {
    return report(error, index, ISO_FAIL, "%s of %u runs past the input (%u bytes left)", what,
                  need, in.left());
  }

  // The figure of the length prefix (capped at the row's length), or the fixed length.
  int length(int index, const IsoFieldDef& row, std::uint32_t* out) {
    if (row.prefixDigits == 0) {
      *out = row.length;
      return ISO_OK;
    }
    if (row.prefixDigits < 2 || row.prefixDigits > 4) {
      return report(error, index, ISO_FAIL, "prefix of %u digits is not supported",
                    row.prefixDigits);
    }
    if (in.left() < row.prefixDigits) return pastEnd(index, "length prefix", row.prefixDigits);
    const unsigned char* digits = in.take(row.prefixDigits);
    std::uint32_t figure = 0;
    for (int i = 0; i < row.prefixDigits; ++i) {
      if (digits[i] < '0' || digits[i] > '9') {
        return report(error, index, ISO_FAIL, "length prefix is not %u digits",
                      row.prefixDigits);
      }
      figure = figure * 10 + (digits[i] - '0');
    }
    // A figure above the row's maximum is capped, not refused; what follows is the next field.
    *out = figure > row.length ? row.length : figure;
    return ISO_OK;
  }

  int store(int index, const unsigned char* bytes, std::uint32_t n) {
    unsigned char* value = nullptr;
    int result = iso_internal::allocValue(msg, index, n, &value);
    if (result == ISO_NO_MEMORY) return report(error, index, result, "out of memory");
    if (result != ISO_OK) return report(error, index, result, "no room for the value");
    std::memcpy(value, bytes, n);
    iso_internal::installValue(msg, index, value, n);
    return ISO_OK;
  }

  int bytes(int index, const IsoFieldDef& row) {
    std::uint32_t n = 0;
    if (int r = length(index, row, &n)) return r;
    if (in.left() < n) return pastEnd(index, "length", n);
    return store(index, in.take(n), n);
  }

  int numeric(int index, const IsoFieldDef& row) {
    std::uint32_t digits = 0;
    if (int r = length(index, row, &digits)) return r;
    std::uint32_t size = digits / 2 + digits % 2;
    if (in.left() < size) return pastEnd(index, "length", size);
    const unsigned char* packed = in.take(size);
    unsigned char* value = nullptr;
    int result = iso_internal::allocValue(msg, index, digits, &value);
    if (result != ISO_OK) return report(error, index, result, "no room for the value");
    // Left-justified digits end with a padding nibble when their count is odd; right-justified ones
    // start with it. The row says which, for pack and unpack alike.
    std::uint32_t nibble = row.justify == IsoJustify::Left ? 0 : 2 * size - digits;
    for (std::uint32_t i = 0; i < digits; ++i, ++nibble) {
      unsigned byte = packed[nibble / 2];
      value[i] = static_cast<unsigned char>(nibbleToHexUpper(nibble % 2 == 0 ? byte >> 4 : byte & 0x0F));
    }
    iso_internal::installValue(msg, index, value, digits);
    return ISO_OK;
  }

  // 8 bytes, then 8 more while the first bit of the last block read is set. The bit that chains a
  // block is not a field; a set bit for a field above 128 fails.
  int bitmap(int index, int lastTableField) {
    unsigned char bits[24];
    std::uint32_t size = 0;
    do {
      if (in.left() < 8) return pastEnd(index, "bitmap block", 8);
      if (size == sizeof(bits)) break;  // unreachable: a set chain bit in block 3 fails below
      std::memcpy(bits + size, in.take(8), 8);
      size += 8;
      for (int bit = 0; bit < 64; ++bit) {
        if ((bits[size - 8 + bit / 8] & (0x80u >> (bit % 8))) == 0) continue;
        int n = static_cast<int>(size - 8) * 8 + bit + 1;
        if (n > ISO_MAX_FIELD) {
          return report(error, index, ISO_FAIL, "bitmap announces field %d", n);
        }
        if (n == 1 || n == 65) continue;  // chain bits
        announced[n] = true;
        if (n > lastTableField) announcedBeyondTable = true;
      }
    } while ((bits[size - 8] & 0x80) != 0);
    return store(index, bits, size);
  }

  int field(int index, const IsoFieldDef& row, int lastTableField) {
    switch (isoFormatClass(row.format)) {
      case IsoClass::Bitmap: return bitmap(index, lastTableField);
      case IsoClass::Text:
      case IsoClass::Binary: return bytes(index, row);
      case IsoClass::Numeric: return numeric(index, row);
      case IsoClass::Invalid: break;
    }
    return report(error, index, ISO_FAIL, "format code %u is unknown", row.format);
  }
};


int unpackMessage(const IsoDefs* defs, const unsigned char* bytes, std::uint32_t length,
                  IsoMsg* msg, IsoError* error) {
  if (defs == nullptr || msg == nullptr || (bytes == nullptr && length > 0) ||
      (defs->rows == nullptr && defs->count > 0)) {
    return report(error, -1, ISO_FAIL, "missing table, message or input");
  }
  if (length == 0) return report(error, -1, ISO_FAIL, "empty input");
  int last = iso_internal::visibleFields(defs) - 1;
  Reader in(bytes, length);
  FieldUnpacker unpacker{msg, in, error};
  // The fields up to the bitmap are decoded whether present or not (in practice the MTI).
  int index = 0;
  bool bitmapDone = false;
  for (; index <= last && !bitmapDone && in.left() > 0; ++index) {
    const IsoFieldDef& row = defs->rows[index];
    if (int r = unpacker.field(index, row, last)) return r;
    bitmapDone = isoFormatClass(row.format) == IsoClass::Bitmap;
  }
  if (!bitmapDone) {
    // The input ended first. Without a bitmap no field can be announced: a table that has one
    // was owed it.
    for (int i = index; i <= last; ++i) {
      if (isoFormatClass(defs->rows[i].format) == IsoClass::Bitmap) {
        return report(error, index, ISO_FAIL, "input ends before the bitmap");
      }
    }
  }
  for (; index <= last; ++index) {
    if (!unpacker.announced[index]) continue;
    if (in.left() == 0) {
      return report(error, index, ISO_FAIL, "announced by the bitmap, but the input has ended");
    }
    if (int r = unpacker.field(index, defs->rows[index], last)) return r;
  }
  if (in.left() > 0) {
    if (unpacker.announcedBeyondTable) {
      return report(error, -1, ISO_FAIL, "%u bytes left over (fields announced beyond field %d)",
                    in.left(), last);
    }
    return report(error, -1, ISO_FAIL, "%u bytes left over", in.left());
  }
  return ISO_OK;
}

}  // namespace

int isoMsgUnpackEx(const IsoDefs* defs, const unsigned char* bytes, std::uint32_t length,
                   IsoMsg* msg, IsoError* error) {
  IsoError local;
  IsoError* why = error != nullptr ? error : &local;
  int result = unpackMessage(defs, bytes, length, msg, why);
  if (result != ISO_OK) {
    TRACE("result %d, field %d: %s", result,
                  why->field, why->reason);
  }
  return result;
}

int isoMsgUnpack(const IsoDefs* defs, const unsigned char* bytes, std::uint32_t length,
                 IsoMsg* msg) {
  return isoMsgUnpackEx(defs, bytes, length, msg, nullptr);
}
