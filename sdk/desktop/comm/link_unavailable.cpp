// The host link and the Wi-Fi module are not emulated yet: every call answers the SDK's failure.
#include <sdk.h>

namespace {
int unavailable(const char* function) {
  SdkDebugTrace("SDK", "link_unavailable.cpp", function, 0, "link service not available yet");
  return SDK_ERR;
}
}  // namespace

extern "C" {
int sdkCommConfig(const unsigned char*) { return unavailable("sdkCommConfig"); }
int sdkCommCreateLink(void) { return unavailable("sdkCommCreateLink"); }
int sdkCommDestoryLink(void) { return unavailable("sdkCommDestoryLink"); }
int sdkCommSendData(const unsigned char*, int, int) { return unavailable("sdkCommSendData"); }
int sdkCommRecvData(unsigned char*, int, int, int) { return unavailable("sdkCommRecvData"); }
// The Wi-Fi calls fail the same way, so an application sees a missing module rather than an empty
// network list.
int sdkWIFIOpen(void) { return unavailable("sdkWIFIOpen"); }
int sdkWIFIClose(void) { return unavailable("sdkWIFIClose"); }
int sdkWIFICheck(SdkWifiNetwork*, int*) { return unavailable("sdkWIFICheck"); }
int sdkWIFIGetSSIDList(SdkWifiNetwork*, int*) { return unavailable("sdkWIFIGetSSIDList"); }
int sdkWIFIConnect(const unsigned char*) { return unavailable("sdkWIFIConnect"); }
}
