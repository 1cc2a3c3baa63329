// The printer is not emulated yet: every call answers the SDK's failure.
#include <sdk.h>

namespace {
// Every printer entry point ends here, so each call leaves one trace naming the function it came
// from, with 0 in place of a line number.
int unavailable(const char* function) {
  SdkDebugTrace("SDK", "printer_unavailable.cpp", function, 0, "printer service not available yet");
  return SDK_ERR;
}
}  // namespace

extern "C" {
// Each of the six calls below answers SDK_ERR without looking at its arguments, so even
// sdkPrintGetState never reports a paper state.
int sdkPrintInit(void) { return unavailable("sdkPrintInit"); }
int sdkPrintStr(const char*, unsigned int, int, int, int) { return unavailable("sdkPrintStr"); }
int sdkPrintBitMap(const char*, int, int) { return unavailable("sdkPrintBitMap"); }
int sdkPrintStartNoRollBack(void) { return unavailable("sdkPrintStartNoRollBack"); }
int sdkPrintGetState(int) { return unavailable("sdkPrintGetState"); }
int sdkMultiGetPntStrDotLen(const char*, unsigned int) { return unavailable("sdkMultiGetPntStrDotLen"); }
}
