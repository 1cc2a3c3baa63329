// The application's one trace facility. Every line carries the module tag "Akt", the name of the
// source file that traced (without its folders), the function and the line. The trace is for
// diagnosis only and nothing reads it back: mask passwords, PINs, keys and card numbers before
// they reach it.
#ifndef PAYTERM_TRACE_TRACE_H
#define PAYTERM_TRACE_TRACE_H

#include <sdk.h>

#define TRACE_TAG "Akt"

namespace trace_detail {
// The file name without its folders, worked out at compile time from __FILE__.
constexpr const char* baseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') base = p + 1;
  return base;
}
}  // namespace trace_detail

// TRACE("format", args...): one printf-style trace line from the calling function.
#define TRACE(...) \
  SdkDebugTrace(TRACE_TAG, ::trace_detail::baseName(__FILE__), __func__, __LINE__, __VA_ARGS__)
// TRACE_HEX(title, data, length): a byte buffer under a title. Never for secrets.
#define TRACE_HEX(title, data, length) sdkDebugTraceHex(TRACE_TAG, (title), (data), (length))

#endif
