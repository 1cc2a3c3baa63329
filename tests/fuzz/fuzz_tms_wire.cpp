// libFuzzer target: the management exchange as a hostile peer may send it, through the request
// reader of the server and the value unescaping of both sides. Besides "no crash" it checks that an
// escaped value comes back unchanged and that a parsed request formats and parses to the same
// request. The parameter file the client writes is the tms_param target's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tms/tms_wire.h"

namespace tms = termsdk::tms;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  tms::FetchRequest request;
  std::string reason;
  if (tms::parseRequest(text, request, reason)) {
    tms::FetchRequest again;
    if (!tms::parseRequest(tms::formatRequest(request).substr(0, tms::formatRequest(request).size() - 1), again, reason) ||
        again.serial != request.serial || again.terminal != request.terminal || again.merchant != request.merchant)
      __builtin_trap();
  }

  std::string value;
  tms::unescapeValue(text, value);
  std::string back;
  if (!tms::unescapeValue(tms::escapeValue(text), back) || back != text) __builtin_trap();

  return 0;
}
