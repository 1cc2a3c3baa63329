// Clearing buffers that held a PIN or a key, in a way the optimiser may not drop.
#ifndef PAYTERM_SECURITY_WIPE_H
#define PAYTERM_SECURITY_WIPE_H

#include <cstddef>

namespace security {
inline void wipe(void* data, std::size_t length) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (length--) *p++ = 0;
}
}  // namespace security

#endif
