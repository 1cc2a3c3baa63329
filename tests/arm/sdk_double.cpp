// The SDK as far as the ARM unit tests need it: the trace formats its line (so that a bad format
// argument still shows under qemu) and drops it, the beeper is silent, and the card reader has
// never seen a card.
#include <sdk.h>

#include <cstdarg>
#include <cstdio>

extern "C" {

void SdkDebugTrace(const char*, const char*, const char*, int, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
}

int sdkSysBeep(int) { return SDK_OK; }

int sdkIccOpenMag(void) { return SDK_OK; }
int sdkIccCloseMag(void) { return SDK_OK; }
int sdkIccGetMagData(const SdkIccParam* param, SdkMagData* data) {
  return param && data ? SDK_ICC_NOCARD : SDK_PARA_ERR;
}

}  // extern "C"
