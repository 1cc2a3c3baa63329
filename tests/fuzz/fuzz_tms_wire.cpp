// libFuzzer target: the management exchange as a hostile peer may send it, through the request
// reader of the server, the value unescaping of both sides and the parameter-file reader of the
// application. Besides "no crash" it checks that an escaped value comes back unchanged, that a
// parsed request formats and parses to the same request, and that a read file never yields an
// entry outside the bytes read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

  int declared = 0;
  std::vector<tms::FileEntry> entries;
  std::string stop;
  if (tms::readParamFile(text, declared, entries, stop)) {
    for (const auto& e : entries)
      if (e.label.size() != tms::kLabelLength || e.value.size() > tms::kMaxValueLength) __builtin_trap();
  }
  return 0;
}
