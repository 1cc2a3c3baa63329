// Pieces shared by the codec's own files; not part of the codec's interface.
#ifndef PAYTERM_ISO8583_ISO_INTERNAL_H
#define PAYTERM_ISO8583_ISO_INTERNAL_H

#include "iso8583/iso8583.h"

namespace iso_internal {

// Takes length + 1 bytes from the arena or the heap; the last one is set to NUL. Fails with
// ISO_FAIL (arena full, or field already set in arena mode) or ISO_NO_MEMORY.
int allocValue(IsoMsg* msg, int index, std::uint32_t length, unsigned char** out);
// Puts a value from allocValue into its slot, freeing the one it replaces (heap mode).
void installValue(IsoMsg* msg, int index, unsigned char* value, std::uint32_t length);

// Records why a field failed (when error is not null) and returns result.
int report(IsoError* error, int field, int result, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The count of fields a table lets the codec see: min(count, 129).
inline int visibleFields(const IsoDefs* defs) {
  return defs->count > ISO_FIELD_COUNT ? ISO_FIELD_COUNT : defs->count;
}

}  // namespace iso_internal

#endif
