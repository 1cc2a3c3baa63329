// libFuzzer target: what a control-socket client may send, through the parts of the command line
// that read it: the "wait" pattern (compiled, then searched on a screen-sized text; the fuzzer's
// time-out catches a pattern that makes the matcher blow up) and the "device KEY VALUE" table.
// Besides "no crash, no hang" it checks that a pattern over the length limit is never compiled
// and that an accepted device value is a whole number within its row's range.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "headless/device_keys.h"
#include "headless/screen_pattern.h"

namespace {

std::string screenText() {
  std::string text;
  for (int row = 0; row < 12; ++row)
    text += "Purchase 000000150000 STAN 000123 \xd8\xae\xd8\xb1\xdb\x8c\xd8\xaf approved row " + std::to_string(row) + "\n";
  return text + std::string(1024, 'a') + "X";
}

void pattern(const std::string& line) {
  static const std::string screen = screenText();
  termsdk::control::ScreenPattern p;
  std::string error;
  bool compiled = p.compile(line, &error);
  if (compiled && line.size() > termsdk::control::ScreenPattern::kMaxLength) __builtin_trap();
  if (!compiled && error.empty()) __builtin_trap();
  if (compiled) p.search(screen);
}

void device(const std::string& line) {
  size_t space = line.find(' ');
  if (space == std::string::npos) return;
  const termsdk::control::DeviceKey* row = termsdk::control::findDeviceKey(line.substr(0, space));
  if (!row) return;
  std::string value = line.substr(space + 1);
  if (!termsdk::control::deviceValueAccepted(*row, value)) return;
  char* end = nullptr;
  long n = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || n < row->lowest || n > row->highest) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  std::string line(reinterpret_cast<const char*>(data), size);
  pattern(line);
  device(line);
  return 0;
}
