// QR and bar code bitmaps are not emulated yet: they answer the SDK's failure.
#include <sdk.h>

extern "C" {
int sdkExtQRcodeCreateBmp(const char*, int, const char*) {
  SdkDebugTrace("SDK", "codes_unavailable.cpp", "sdkExtQRcodeCreateBmp", 0, "code bitmaps not available yet");
  return SDK_ERR;
}
int sdkExtBarcodeCreateBmp(const char*, int, const char*) {
  SdkDebugTrace("SDK", "codes_unavailable.cpp", "sdkExtBarcodeCreateBmp", 0, "code bitmaps not available yet");
  return SDK_ERR;
}
}
