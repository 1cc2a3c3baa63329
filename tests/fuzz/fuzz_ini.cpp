// libFuzzer target: settings files as a broken storage or a careless hand may leave them, through
// the INI reader. Besides "no crash" it checks that what was read survives a write and a second
// read unchanged: the same sections with the same keys and values, in the same order.
#include <cstdint>
#include <string>

#include "ini/ini_file.h"

namespace {

void same(const termsdk::IniFile& a, const termsdk::IniFile& b) {
  if (a.sectionCount() != b.sectionCount()) __builtin_trap();
  for (int s = 0; s < a.sectionCount(); ++s) {
    const std::string& name = *a.sectionName(s);
    if (*b.sectionName(s) != name || a.keyCount(name) != b.keyCount(name)) __builtin_trap();
    for (int k = 0; k < a.keyCount(name); ++k) {
      const std::string& key = *a.keyName(name, k);
      if (*b.keyName(name, k) != key || a.value(name, key) != b.value(name, key)) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  termsdk::IniFile::isDamagedText(text);
  termsdk::IniFile first = termsdk::IniFile::parse(text);
  termsdk::IniFile second = termsdk::IniFile::parse(first.serialize());
  same(first, second);
  // An edit of what was read keeps it readable.
  first.put("FUZZ", "Key", "value");
  termsdk::IniFile third = termsdk::IniFile::parse(first.serialize());
  if (third.value("FUZZ", "Key") != std::string("value")) __builtin_trap();
  return 0;
}
