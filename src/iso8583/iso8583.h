// The ISO 8583 codec: a message held as up to 129 field values (0 the MTI, 1 the bitmap, 2-128 the
// data elements) packed to and unpacked from the bytes exchanged with the acquiring host, driven by
// a field-definition table with one row per field.
//
// Results: ISO_OK (0) on success, ISO_FAIL (1) for every format or bound violation, ISO_NO_MEMORY
// (1000) when a value cannot be allocated. Unpacking never reads outside the input and never writes
// outside the message; packing and dumping never write past the caller's buffer.
#ifndef PAYTERM_ISO8583_ISO8583_H
#define PAYTERM_ISO8583_ISO8583_H

#include <cstddef>
#include <cstdint>

#include "iso8583/text_helpers.h"

#define ISO_OK 0
#define ISO_FAIL 1
#define ISO_NO_MEMORY 1000

// Field indexes run from 0 to ISO_MAX_FIELD.
#define ISO_MAX_FIELD 128
#define ISO_FIELD_COUNT 129

// Format codes and their class: 0 and 2 numeric (BCD, two digits a byte), 1, 8 and 9 binary, 3 to 7
// text, 10 bitmap. Codes of one class pack identically.
enum class IsoClass { Numeric, Binary, Text, Bitmap, Invalid };

// The class that decides how a format code packs; Invalid for codes above 10.
inline IsoClass isoFormatClass(std::uint8_t format) {
  constexpr IsoClass CLASS_OF[] = {IsoClass::Numeric, IsoClass::Binary, IsoClass::Numeric,
                                   IsoClass::Text,    IsoClass::Text,   IsoClass::Text,
                                   IsoClass::Text,    IsoClass::Text,   IsoClass::Binary,
                                   IsoClass::Binary,  IsoClass::Bitmap};
  return format < sizeof(CLASS_OF) / sizeof(CLASS_OF[0]) ? CLASS_OF[format] : IsoClass::Invalid;
}

// Where a value shorter than its space sits. Text: a short value of a fixed field is padded with
// '0' on the left (right-justified) or on the right (left-justified). Numeric (two digits a byte):
// with an odd count of digits, right-justified starts with a padding nibble, left-justified ends
// with one. Pack and unpack read the same column, so a numeric value comes back as it went out.
enum class IsoJustify : std::uint8_t { Right, Left };

// How a value is shown to people (the trace dump, paytool): as it is; a card number as on the
// receipt (first six, "***", last four); track 2 as its masked card number and "=***"; tagged
// elements (two-digit length, three-character tag, value) with the value of a secret tag (key and
// voucher PIN cryptograms) as "****"; "****" alone; or bytes as upper-case hex (a value already
// given as hex text of twice the field's length is shown as it is).
enum class IsoShown : std::uint8_t { Clear, CardNumber, Track2, TaggedSecrets, Hidden, Hex };

struct IsoFieldDef {
  std::uint8_t format;
  // Fixed length, or maximum length of a variable field: characters for text, bytes for binary,
  // digits for numeric fields.
  std::uint32_t length;
  // 0 fixed length; 2 LL; 3 LLL; 4 LLLL. Any other value fails the field with ISO_FAIL.
  std::uint8_t prefixDigits;
  IsoJustify justify = IsoJustify::Right;
  IsoShown shown = IsoShown::Clear;
  // Short name for people reading host traffic; null where the table gives none.
  const char* name = nullptr;
};

struct IsoDefs {
  const IsoFieldDef* rows;
  // Limits which fields are unpacked and dumped (not which the bitmap announces on packing).
  std::uint8_t count;
};

struct IsoSlot {
  std::uint32_t length;
  // Value bytes, always followed by one NUL byte; null when the field is absent.
  unsigned char* value;
};

struct IsoMsg {
  // Next free byte of a caller-supplied arena, or null in heap mode.
  unsigned char* arenaNext;
  unsigned char* arenaEnd;
  IsoSlot slots[ISO_FIELD_COUNT];
};

// Where and why a pack or unpack failed, for people reading host traffic. field is -1 when the
// failure is not tied to one field (empty input, bytes left over).
struct IsoError {
  int field;
  char reason[112];
};

int isoDefsInit(const IsoFieldDef* rows, std::uint8_t count, IsoDefs* defs);
// Binds the table of the TELM dialect (fields 0 to 64). Every builder and parser calls it first.
int initIsoDefsTELM(IsoDefs* defs);

// Clears the message; a non-null arena enters arena mode, where values are carved out of the arena
// in sequence, each field can be set once and nothing is allocated or freed.
int isoMsgInit(void* arena, std::size_t arenaSize, IsoMsg* msg);
// Heap mode frees every value; both modes clear the message.
int isoMsgFree(IsoMsg* msg);

// Stores a copy of the bytes plus a NUL. Heap mode replaces an existing value (freed after the new
// one is in place); arena mode refuses a second value for a field.
int isoMsgSetField(int index, const void* bytes, std::uint32_t length, IsoMsg* msg);
int isoMsgSetString(int index, const char* text, IsoMsg* msg);
bool isoMsgHasField(int index, const IsoMsg* msg);
// out receives the value (still owned by the message), null on failure.
int isoMsgGetField(int index, const IsoMsg* msg, const char** out);
int isoMsgGetFieldLength(int index, const IsoMsg* msg, const char** outValue,
                         std::uint32_t* outLength);

// Packs into buffer (bufferSize bytes); outLength receives the packed size, and is left untouched
// on failure. A message that does not fit the buffer fails with ISO_FAIL.
int isoMsgPack(const IsoDefs* defs, const IsoMsg* msg, unsigned char* buffer,
               std::size_t bufferSize, std::uint32_t* outLength);
// Decodes exactly length bytes into a message initialised with isoMsgInit. Input that ends early,
// a field or bitmap running past the end, or bytes left over give ISO_FAIL.
int isoMsgUnpack(const IsoDefs* defs, const unsigned char* bytes, std::uint32_t length,
                 IsoMsg* msg);
// The same, saying which field failed and why when error is not null.
int isoMsgPackEx(const IsoDefs* defs, const IsoMsg* msg, unsigned char* buffer,
                 std::size_t bufferSize, std::uint32_t* outLength, IsoError* error);
int isoMsgUnpackEx(const IsoDefs* defs, const unsigned char* bytes, std::uint32_t length,
                   IsoMsg* msg, IsoError* error);

// Writes the dump for the debug trace into text (textSize bytes, always NUL-terminated). Each
// value is shown as its row says (isoShowValue). Returns ISO_FAIL when the dump had to be cut to fit.
int isoMsgDump(const IsoDefs* defs, const IsoMsg* msg, char* text, std::size_t textSize);

// One value as people may see it, by the row's IsoShown, into text (textSize bytes, always
// NUL-terminated). Values are read up to their first NUL, as the dump writes binary values, but
// a Hex row's value, which is read whole.
// Returns ISO_FAIL when the text had to be cut to fit.
int isoShowValue(const IsoFieldDef& row, const char* value, std::uint32_t length, char* text,
                 std::size_t textSize);
// True for a tag whose value IsoShown::TaggedSecrets hides (its first three characters count).
bool isoSecretTag(const char* tag);
// The row of a field, or null when the table does not define it.
const IsoFieldDef* isoFieldRow(const IsoDefs* defs, int index);

#endif
