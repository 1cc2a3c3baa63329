// The message object: init, free and the field accessors.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "iso8583/iso8583.h"
#include "iso8583/iso_internal.h"

namespace {
// Accepts slot indexes 0 to ISO_MAX_FIELD inclusive; every accessor below refuses any other index
// with ISO_FAIL or false.
bool validIndex(int index) { return index >= 0 && index <= ISO_MAX_FIELD; }
}  // namespace

// Zeroing empties every slot, and a null arena leaves arenaNext null, which every later call reads
// as heap mode; a non-null arena of size 0 gives arena mode in which every allocation fails.
int isoMsgInit(void* arena, std::size_t arenaSize, IsoMsg* msg) {
  if (msg == nullptr) return ISO_FAIL;
  std::memset(msg, 0, sizeof(*msg));
  if (arena != nullptr) {
    msg->arenaNext = static_cast<unsigned char*>(arena);
    msg->arenaEnd = msg->arenaNext + arenaSize;
  }
  return ISO_OK;
}

// Only heap-mode values are deleted, since arena values live in the caller's memory; the final
// zeroing leaves an empty heap-mode message that can be used again.
int isoMsgFree(IsoMsg* msg) {
  if (msg == nullptr) return ISO_FAIL;
  if (msg->arenaNext == nullptr) {
    for (IsoSlot& slot : msg->slots) {
      if (slot.value != nullptr) delete[] slot.value;
    }
  }
  std::memset(msg, 0, sizeof(*msg));
  return ISO_OK;
}

namespace iso_internal {

// One byte beyond length holds the NUL, so a 4-byte value takes 5 bytes and moves arenaNext by 5.
// Arena mode refuses a field that is already set because its old bytes cannot be given back.
int allocValue(IsoMsg* msg, int index, std::uint32_t length, unsigned char** out) {
  unsigned char* value;
  std::size_t size = static_cast<std::size_t>(length) + 1;
  if (msg->arenaNext != nullptr) {
    if (msg->slots[index].value != nullptr) return ISO_FAIL;
    if (size > static_cast<std::size_t>(msg->arenaEnd - msg->arenaNext)) return ISO_FAIL;
    value = msg->arenaNext;
    msg->arenaNext += size;
  } else {
    value = new (std::nothrow) unsigned char[size];
    if (value == nullptr) return ISO_NO_MEMORY;
  }
  // The NUL lets readers treat any value as a C string.
  value[length] = '\0';
  *out = value;
  return ISO_OK;
}

void installValue(IsoMsg* msg, int index, unsigned char* value, std::uint32_t length) {
  IsoSlot& slot = msg->slots[index];
  // In arena mode the slot is always empty here, because allocValue refused a set field.
  if (msg->arenaNext == nullptr) delete[] slot.value;
  slot.value = value;
  slot.length = length;
}

int report(IsoError* error, int field, int result, const char* format, ...) {
  if (error != nullptr) {
    error->field = field;
    va_list args;
    va_start(args, format);
    std::vsnprintf(error->reason, sizeof(error->reason), format, args);
    va_end(args);
  }
  return result;
}

}  // namespace iso_internal

int isoMsgSetField(int index, const void* bytes, std::uint32_t length, IsoMsg* msg) {
  // A null bytes with length 0 still makes the field present, with an empty value.
  if (!validIndex(index) || msg == nullptr || (bytes == nullptr && length > 0)) return ISO_FAIL;
  unsigned char* value = nullptr;
  int result = iso_internal::allocValue(msg, index, length, &value);
  if (result != ISO_OK) return result;
  if (length > 0) std::memcpy(value, bytes, length);
  // Only now is the old value freed: bytes may point into it.
  iso_internal::installValue(msg, index, value, length);
  return ISO_OK;
}

int isoMsgSetString(int index, const char* text, IsoMsg* msg) {
  if (text == nullptr) return ISO_FAIL;
  return isoMsgSetField(index, text, static_cast<std::uint32_t>(std::strlen(text)), msg);
}

bool isoMsgHasField(int index, const IsoMsg* msg) {
  return validIndex(index) && msg != nullptr && msg->slots[index].value != nullptr;
}

int isoMsgGetFieldLength(int index, const IsoMsg* msg, const char** outValue,
                         std::uint32_t* outLength) {
  // Outputs are cleared first, so a caller that ignores the result sees null and 0 on failure.
  if (outValue != nullptr) *outValue = nullptr;
  if (outLength != nullptr) *outLength = 0;
  if (!isoMsgHasField(index, msg)) return ISO_FAIL;
  if (outValue != nullptr) *outValue = reinterpret_cast<const char*>(msg->slots[index].value);
  if (outLength != nullptr) *outLength = msg->slots[index].length;
  return ISO_OK;
}

int isoMsgGetField(int index, const IsoMsg* msg, const char** out) {
  return isoMsgGetFieldLength(index, msg, out, nullptr);
}
