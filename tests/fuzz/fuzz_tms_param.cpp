// libFuzzer target: parameter files as a management server (or a broken download) may leave them,
// through ParseTmsParam under AddressSanitizer and UndefinedBehaviorSanitizer. Besides "no crash,
// no read outside the bytes handed over" it checks that a result is -1 exactly for a file shorter
// than its header and that every text field of the records stays terminated within its capacity.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "tms/tms.h"

namespace {

template <size_t N>
void terminated(const char (&field)[N]) {
  if (strnlen(field, N) >= N) __builtin_trap();
}

void recordsIntact() {
  terminated(setting.MerchantPass);
  terminated(setting.SupervisorPass);
  terminated(setting.DestNii);
  terminated(setting.SourceNii);
  terminated(setting.LanIp);
  terminated(setting.LanPort);
  terminated(setting.ApnName);
  terminated(setting.ApnPass);
  terminated(setting.GprsIp);
  terminated(setting.GprsPort);
  for (const PstnLine& line : setting.Pstn) {
    terminated(line.PhoneNumber);
    terminated(line.OutLineNo);
  }
  terminated(tmsSetting.outline);
  terminated(tmsSetting.LanServer1);
  terminated(tmsSetting.LanPort1);
  terminated(tmsSetting.GprsApn1);
  terminated(tmsSetting.GprsApn2);
  terminated(tmsSetting.PPPtel);
  terminated(tmsSetting.PPPuser);
  terminated(tmsSetting.PPPpwd);
  terminated(tmsSetting.PPPPort);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that any read past it is caught.
  std::vector<std::uint8_t> bytes(data, data + size);
  int length = static_cast<int>(size > 1u << 20 ? 1u << 20 : size);
  int result = ParseTmsParam(bytes.empty() ? nullptr : bytes.data(), length);
  if ((result == TMS_PARSE_TOO_SHORT) != (length < 34)) __builtin_trap();
  if (result != 0 && result != TMS_PARSE_TOO_SHORT) __builtin_trap();
  recordsIntact();
  return 0;
}
