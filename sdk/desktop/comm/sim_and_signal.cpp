// SIM and radio answers of the emulated terminal, from device.ini. A swapped SIM (SIM.Swapped=1)
// answers with SIM.SwappedICCID, another card than the one the terminal may have registered.
#include <sdk.h>

#include <cstring>
#include <string>

#include "comm/link.h"
#include "core/terminal.h"

namespace {

constexpr size_t kIdMax = 31;

int copyId(char* out, const std::string& id) {
  if (!out) return SDK_PARA_ERR;
  out[0] = '\0';
  if (!termsdk::comm::simPresent() || id.empty()) return SDK_ERR;
  size_t n = id.size() < kIdMax ? id.size() : kIdMax;
  std::memcpy(out, id.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

std::string iccid() {
  if (termsdk::deviceInt("SIM", "Swapped", 0) == 1) return termsdk::deviceValue("SIM", "SwappedICCID");
  return termsdk::deviceValue("SIM", "ICCID");
}

}  // namespace

extern "C" {

int sdkSimGetStatus(void) { return termsdk::comm::simPresent() ? SDK_OK : SDK_ERR; }
int sdkCommGetSimID(char* out, int) { return copyId(out, iccid()); }
int sdkCommGetSimIMSI(char* out, int) { return copyId(out, termsdk::deviceValue("SIM", "IMSI")); }

int sdkCommGetSignalLevel(void) {
  if (!termsdk::comm::simPresent() || !termsdk::comm::gprsCoverage()) return 0;
  int level = termsdk::deviceInt("GPRS", "Signal", 0);
  return level < 0 ? 0 : (level > 255 ? 255 : level);
}

}  // extern "C"
