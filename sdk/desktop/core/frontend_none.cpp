// A build without any front-end (the front-end folders provide the real ones, which override
// these weak definitions).
#include "core/frontend.h"

namespace termsdk {
__attribute__((weak)) void startFrontEnds() {}
__attribute__((weak)) void stopFrontEnds() {}
__attribute__((weak)) bool waitForPowerOn() { return false; }
__attribute__((weak)) void cancelPowerOnWait() {}
}  // namespace termsdk
