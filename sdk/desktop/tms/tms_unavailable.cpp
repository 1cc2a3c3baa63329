// The management client is not emulated yet: it answers the SDK's failure.
#include <sdk.h>

#include <cstring>

extern "C" int sdkSysTravelManage(int, int*, int, char* message) {
  if (message) std::strcpy(message, "management client not available");
  SdkDebugTrace("SDK", "tms_unavailable.cpp", "sdkSysTravelManage", 0, "management client not available yet");
  return SDK_ERR;
}
