// The debug trace. One line per call: time, module tag, file, function, line and message.
// Nothing reads the trace back; it is for diagnosis only, so callers mask secrets before tracing.
#ifndef PAYTERM_SDK_DEBUG_H
#define PAYTERM_SDK_DEBUG_H

#include "base.h"

SDK_EXTERN_C_BEGIN

#define SDK_DEBUG_TAG_LEN 8
// The module tags that may trace, and one filter entry (a tag, or "" for all of the list).
int sdkDebugInitalList(const char tags[][SDK_DEBUG_TAG_LEN], int tagCount, const char* filter);
int sdkDebugSetFilter(const char* tag);
void SdkDebugTrace(const char* tag, const char* file, const char* function, int line,
                   const char* format, ...) __attribute__((format(printf, 5, 6)));
void sdkDebugTraceHex(const char* tag, const char* title, const void* data, int length);
void sdkDebugAssert(int condition, const char* file, const char* function, int line);

SDK_EXTERN_C_END

#endif
