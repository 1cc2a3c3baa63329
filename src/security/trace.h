// The trace line of the security subsystem: module tag, source-file name, function and line.
#ifndef PAYTERM_SECURITY_TRACE_H
#define PAYTERM_SECURITY_TRACE_H

#include <sdk.h>

#include <cstring>

namespace security {
inline const char* sourceName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}
}  // namespace security

#define SECURITY_TRACE(...) \
  SdkDebugTrace("Akt", security::sourceName(__FILE__), __func__, __LINE__, __VA_ARGS__)

#endif
