// Packing: the fields of a message, in index order, into the caller's buffer.
#include <cstring>

#include "iso8583/iso8583.h"
#include "iso8583/iso_internal.h"
#include "sdk.h"
#include "trace/trace.h"

using iso_internal::report;

namespace {

const std::uint32_t PREFIX_MODULUS[] = {1, 1, 100, 1000, 10000};

bool validPrefix(std::uint8_t digits) { return digits == 0 || (digits >= 2 && digits <= 4); }

class Writer {
 public:
  Writer(unsigned char* begin, std::size_t size) : begin_(begin), p_(begin), end_(begin + size) {}
  bool room(std::size_t n) const { return n <= static_cast<std::size_t>(end_ - p_); }
  unsigned char* take(std::size_t n) {  // caller checked room(n)
    unsigned char* at = p_;
    p_ += n;
    return at;
  }
  std::uint32_t written() const { return static_cast<std::uint32_t>(p_ - begin_); }

 private:
  unsigned char* begin_;
  unsigned char* p_;
  unsigned char* end_;
};

struct FieldPacker {
  const IsoMsg* msg;
  Writer& out;
  IsoError* error;

  int noRoom(int index) { return report(error, index, ISO_FAIL, "does not fit the buffer"); }

  // Checks the value length against the row and writes the length prefix of a variable field.
  int prefix(int index, const IsoFieldDef& row, std::uint32_t length) {
    if (!validPrefix(row.prefixDigits)) {
      return report(error, index, ISO_FAIL, "prefix of %u digits is not supported",
                    row.prefixDigits);
    }
    if (length > row.length) {
      return report(error, index, ISO_FAIL, "value of %u exceeds the field's %u", length,
                    row.length);
    }
    if (row.prefixDigits == 0) return ISO_OK;
    std::uint32_t figure = length % PREFIX_MODULUS[row.prefixDigits];
    if (figure != length) {
      return report(error, index, ISO_FAIL, "value of %u does not fit a %u-digit prefix", length,
                    row.prefixDigits);
    }
    if (!out.room(row.prefixDigits)) return noRoom(index);
    unsigned char* digits = out.take(row.prefixDigits);
    for (int i = row.prefixDigits - 1; i >= 0; --i, figure /= 10) {
      digits[i] = static_cast<unsigned char>('0' + figure % 10);
    }
    return ISO_OK;
  }

  int text(int index, const IsoFieldDef& row, const IsoSlot& slot) {
    if (int r = prefix(index, row, slot.length)) return r;
    std::uint32_t size = row.prefixDigits == 0 ? row.length : slot.length;
    if (!out.room(size)) return noRoom(index);
    unsigned char* at = out.take(size);
    std::uint32_t pad = size - slot.length;  // only a fixed field is padded
    std::uint32_t valueAt = row.justify == IsoJustify::Left ? 0 : pad;
    std::memset(at, '0', size);
    std::memcpy(at + valueAt, slot.value, slot.length);
    return ISO_OK;
  }

  int binary(int index, const IsoFieldDef& row, const IsoSlot& slot) {
    bool fixed = row.prefixDigits == 0;
    if (fixed && slot.length == 2u * row.length) {
      // A fixed binary field given as hex text, as the dialect hands over PIN blocks and MACs.
      if (!out.room(row.length)) return noRoom(index);
      unsigned char* at = out.take(row.length);
      if (hexToBytes(reinterpret_cast<const char*>(slot.value), static_cast<int>(row.length),
                     at) != 0) {
        return report(error, index, ISO_FAIL, "value of %u characters is not hex", slot.length);
      }
      return ISO_OK;
    }
    if (int r = prefix(index, row, slot.length)) return r;
    std::uint32_t size = fixed ? row.length : slot.length;
    if (!out.room(size)) return noRoom(index);
    unsigned char* at = out.take(size);
    std::memcpy(at, slot.value, slot.length);
    std::memset(at + slot.length, 0, size - slot.length);
    return ISO_OK;
  }

  int numeric(int index, const IsoFieldDef& row, const IsoSlot& slot) {
    if (int r = prefix(index, row, slot.length)) return r;
    std::uint32_t digits = row.prefixDigits == 0 ? row.length : slot.length;
    std::uint32_t size = (digits + 1) / 2;
    if (!out.room(size)) return noRoom(index);
    unsigned char* at = out.take(size);
    std::memset(at, 0, size);
    // Right-justified: the last character goes into the low nibble of the last byte; left-justified:
    // the first character into the high nibble of the first byte.
    std::uint32_t nibble = row.justify == IsoJustify::Left ? 0 : 2 * size - slot.length;
    for (std::uint32_t i = 0; i < slot.length; ++i, ++nibble) {
      std::uint8_t v = hexCharValue(static_cast<char>(slot.value[i]));
      if (v > 15) {
        return report(error, index, ISO_FAIL, "character %u is not a digit", i + 1);
      }
      at[nibble / 2] |= static_cast<unsigned char>(nibble % 2 == 0 ? v << 4 : v);
    }
    return ISO_OK;
  }

  // Presence comes from the message for every field up to 128, whatever the table's count.
  int bitmap(int index) {
    // Slots 1 to 128 give the 128 bits in order; one byte is gathered in a register at a time
    // (this loop is most of the cost of a pack).
    unsigned char bits[16];
    for (int b = 0; b < 16; ++b) {
      const IsoSlot* slot = &msg->slots[8 * b + 1];
      unsigned byte = 0;
      for (int k = 0; k < 8; ++k) byte = byte << 1 | (slot[k].value != nullptr);
      bits[b] = static_cast<unsigned char>(byte);
    }
    bits[0] &= 0x7F;  // the bit of field 1 (the bitmap itself) starts clear
    bits[8] &= 0x7F;  // field 65 is never announced: its bit would chain a third bitmap
    bool secondary = false;
    for (int i = 8; i < 16; ++i) secondary |= bits[i] != 0;
    if (secondary) bits[0] |= 0x80;
    std::size_t size = secondary ? 16 : 8;
    if (!out.room(size)) return noRoom(index);
    std::memcpy(out.take(size), bits, size);
    return ISO_OK;
  }

  int field(int index, const IsoFieldDef& row) {
    const IsoSlot& slot = msg->slots[index];
    switch (isoFormatClass(row.format)) {
      case IsoClass::Bitmap: return bitmap(index);
      case IsoClass::Text: return text(index, row, slot);
      case IsoClass::Binary: return binary(index, row, slot);
      case IsoClass::Numeric: return numeric(index, row, slot);
      case IsoClass::Invalid: break;
    }
    return report(error, index, ISO_FAIL, "format code %u is unknown", row.format);
  }
};


int packMessage(const IsoDefs* defs, const IsoMsg* msg, unsigned char* buffer,
                std::size_t bufferSize, std::uint32_t* outLength, IsoError* error) {
  if (defs == nullptr || msg == nullptr || buffer == nullptr || outLength == nullptr ||
      (defs->rows == nullptr && defs->count > 0)) {
    return report(error, -1, ISO_FAIL, "missing table, message or buffer");
  }
  Writer out(buffer, bufferSize);
  FieldPacker packer{msg, out, error};
  int fields = iso_internal::visibleFields(defs);
  for (int index = 0; index < fields; ++index) {
    const IsoFieldDef& row = defs->rows[index];
    if (msg->slots[index].value == nullptr && isoFormatClass(row.format) != IsoClass::Bitmap) {
      continue;
    }
    if (int r = packer.field(index, row)) return r;
  }
  *outLength = out.written();
  return ISO_OK;
}

}  // namespace

int isoMsgPackEx(const IsoDefs* defs, const IsoMsg* msg, unsigned char* buffer,
                 std::size_t bufferSize, std::uint32_t* outLength, IsoError* error) {
  IsoError local;
  IsoError* why = error != nullptr ? error : &local;
  int result = packMessage(defs, msg, buffer, bufferSize, outLength, why);
  if (result != ISO_OK) {
    TRACE("result %d, field %d: %s", result,
                  why->field, why->reason);
  }
  return result;
}

int isoMsgPack(const IsoDefs* defs, const IsoMsg* msg, unsigned char* buffer,
               std::size_t bufferSize, std::uint32_t* outLength) {
  return isoMsgPackEx(defs, msg, buffer, bufferSize, outLength, nullptr);
}
