// libFuzzer target: bytes from a host that may be hostile or broken, through isoMsgUnpack and the
// dump of whatever it unpacked, under AddressSanitizer and UndefinedBehaviorSanitizer.
// Besides "no crash, no bad access" it checks one property on both tables: a message that unpacks
// cleanly packs again, and the repacked bytes unpack to the same fields (numeric fields included,
// odd digit counts and left-justified rows too).
#include <cstdint>
#include <cstring>

#include "iso8583/iso8583.h"
#include "iso8583/iso_message.h"

namespace {

// A table with every class and prefix the TELM table lacks: numeric fixed and variable (fields 32
// and 35 left-justified, as their rows say), LLLL, and rows the codec must refuse (prefix of 1
// digit, format 11).
constexpr IsoJustify LEFT = IsoJustify::Left;
const IsoFieldDef MIXED_ROWS[] = {
    {0, 4, 0},  {10, 8, 0}, {0, 19, 2}, {2, 6, 0},   {1, 8, 0},  {9, 12, 3}, {3, 30, 4},
    {5, 3, 1},  {11, 2, 0}, {0, 5, 0},  {6, 99, 2},  {7, 10, 0}, {4, 2, 0},  {8, 16, 2},
    {0, 37, 2}, {0, 11, 2}, {5, 40, 3}, {2, 104, 3}, {0, 1, 0},  {5, 0, 0},  {0, 0, 2},
    {5, 7, 0},  {5, 7, 0},  {5, 7, 0},  {5, 7, 0},   {5, 7, 0},  {5, 7, 0},  {5, 7, 0},
    {5, 7, 0},  {5, 7, 0},  {5, 7, 0},  {5, 7, 0},   {0, 11, 2, LEFT}, {5, 7, 0},  {5, 7, 0},
    {0, 37, 2, LEFT}, {1, 999, 3}};

void same(const IsoMsg& a, const IsoMsg& b, int count) {
  for (int i = 0; i < count; ++i) {
    if (i == 1) continue;  // an empty secondary bitmap is not repacked
    const IsoSlot& x = a.slots[i];
    const IsoSlot& y = b.slots[i];
    if ((x.value == nullptr) != (y.value == nullptr)) __builtin_trap();
    if (x.value != nullptr && (x.length != y.length || std::memcmp(x.value, y.value, x.length) != 0)) {
      __builtin_trap();
    }
  }
}

void exercise(const IsoDefs& defs, const std::uint8_t* data, std::uint32_t size) {
  IsoMessage msg;
  IsoError error;
  int result = isoMsgUnpackEx(&defs, data, size, msg.get(), &error);
  char dump[1024];
  isoMsgDump(&defs, msg.get(), dump, sizeof(dump));
  if (std::strlen(dump) >= sizeof(dump)) __builtin_trap();
  if (result == ISO_OK) {
    static unsigned char packed[16384];
    std::uint32_t length = 0;
    if (isoMsgPack(&defs, msg.get(), packed, sizeof(packed), &length) != ISO_OK) __builtin_trap();
    IsoMessage again;
    if (isoMsgUnpack(&defs, packed, length, again.get()) != ISO_OK) __builtin_trap();
    same(*msg, *again, defs.count);
  }

  // The same input into a small arena: may fail, must stay inside.
  unsigned char arena[96];
  IsoMessage inArena(arena, sizeof(arena));
  isoMsgUnpack(&defs, data, size, inArena.get());
  isoMsgDump(&defs, inArena.get(), dump, 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65535) return 0;
  IsoDefs telm;
  initIsoDefsTELM(&telm);
  exercise(telm, data, static_cast<std::uint32_t>(size));
  IsoDefs mixed;
  isoDefsInit(MIXED_ROWS, sizeof(MIXED_ROWS) / sizeof(MIXED_ROWS[0]), &mixed);
  exercise(mixed, data, static_cast<std::uint32_t>(size));
  return 0;
}
