// Small helpers for the codec tests: messages as std::string byte strings.
#ifndef PAYTERM_TESTS_ISO8583_UTIL_H
#define PAYTERM_TESTS_ISO8583_UTIL_H

#include <cstdint>
#include <map>
#include <string>

#include "bytes.h"
#include "iso8583/iso8583.h"
#include "iso8583/iso_message.h"

namespace isotest {

// Builds the TELM definition table once, on the first call, through a static initialised by a
// lambda. Every later call returns that same object, so the default `defs` of `pack` and `unpack`
// share one table.
inline const IsoDefs& telm() {
  static IsoDefs defs = [] {
    IsoDefs d{};
    initIsoDefsTELM(&d);
    return d;
  }();
  return defs;
}

using paytest::bytes;
using paytest::hex;

// Sets the fields in ascending index order, because `std::map` iterates sorted. It stops at the
// first field the codec refuses and returns that code, and fields set before it stay set. Passing
// the size explicitly keeps embedded NULs and non-UTF-8 bytes.
inline int set(IsoMsg& m, const std::map<int, std::string>& fields) {
  for (const auto& [index, value] : fields) {
    int r = isoMsgSetField(index, value.data(), static_cast<std::uint32_t>(value.size()), &m);
    if (r != ISO_OK) return r;
  }
  return ISO_OK;
}

// Packs with the given table; the result code goes to *result.
inline std::string pack(const IsoMsg& m, int* result, const IsoDefs& defs = telm()) {
  unsigned char buffer[4096];
  std::uint32_t length = 0;
  *result = isoMsgPack(&defs, &m, buffer, sizeof(buffer), &length);
  // A failed pack yields an empty string, so callers must check `*result` rather than the string's
  // emptiness.
  return *result == ISO_OK ? std::string(reinterpret_cast<char*>(buffer), length) : std::string();
}

inline int unpack(const std::string& in, IsoMsg& m, const IsoDefs& defs = telm()) {
  return isoMsgUnpack(&defs, reinterpret_cast<const unsigned char*>(in.data()),
                      static_cast<std::uint32_t>(in.size()), &m);
}

// Probes every index from 0 to `ISO_FIELD_COUNT - 1` and keeps only those for which
// `isoMsgGetFieldLength` returns `ISO_OK`. The map therefore lists exactly the fields present,
// keyed by field number.
inline std::map<int, std::string> fields(const IsoMsg& m) {
  std::map<int, std::string> out;
  for (int i = 0; i < ISO_FIELD_COUNT; ++i) {
    const char* value = nullptr;
    std::uint32_t length = 0;
    if (isoMsgGetFieldLength(i, &m, &value, &length) == ISO_OK) out[i] = std::string(value, length);
  }
  return out;
}

}  // namespace isotest

#endif
