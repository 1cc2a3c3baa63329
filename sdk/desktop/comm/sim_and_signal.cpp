// SIM and radio answers of the emulated terminal, from device.ini.
#include <sdk.h>

#include <cstring>
#include <string>

#include "core/terminal.h"

namespace {
int copyId(char* out, const std::string& id) {
  if (!out) return SDK_PARA_ERR;
  if (termsdk::deviceInt("SIM", "Present", 0) != 1 || id.empty()) return SDK_ERR;
  size_t n = id.size() < 31 ? id.size() : 31;
  std::memcpy(out, id.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}
}  // namespace

extern "C" {

int sdkSimGetStatus(void) { return termsdk::deviceInt("SIM", "Present", 0) == 1 ? SDK_OK : SDK_ERR; }
int sdkCommGetSimID(char* out, int) { return copyId(out, termsdk::deviceValue("SIM", "ICCID")); }
int sdkCommGetSimIMSI(char* out, int) { return copyId(out, termsdk::deviceValue("SIM", "IMSI")); }

int sdkCommGetSignalLevel(void) {
  if (termsdk::deviceInt("SIM", "Present", 0) != 1) return 0;
  int level = termsdk::deviceInt("GPRS", "Signal", 0);
  return level < 0 ? 0 : (level > 255 ? 255 : level);
}

int sdkWIFISignal(void) {
  int level = termsdk::deviceInt("WIFI", "Signal", 0);
  return level < 0 ? 0 : (level > 100 ? 100 : level);
}

}  // extern "C"
