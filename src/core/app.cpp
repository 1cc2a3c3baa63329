// Program entry and the application's main loop.
#include "core/app.h"

#include <sdk.h>

int runProgram(int argc, char** argv) {
  // The SDK libraries are loaded in this order and unloaded in reverse once AppMain returns.
  sdkSysLoadDll(0, 0);
  sdkExtLoadDll(0, 0);
  sdkSysLoad3rdDll(0, 0);
  sdkSysMain(argc, argv);
  AppMain();
  sdkSysAppQuit();
  sdkSysUnLoad3rdDll();
  sdkExtUnLoadDll();
  sdkSysUnLoadDll();
  return 0;
}

void AppMain() {
  SdkDebugTrace("Akt", "app.cpp", "AppMain", __LINE__, "bring-up not there yet");
}
