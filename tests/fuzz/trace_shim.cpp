// The fuzz build links the codec alone, without the desktop SDK: the trace formats its line (so
// that the sanitizers see the format arguments) and drops it.
#include <cstdarg>
#include <cstdio>

#include "sdk.h"

extern "C" void SdkDebugTrace(const char*, const char*, const char*, int, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
}
