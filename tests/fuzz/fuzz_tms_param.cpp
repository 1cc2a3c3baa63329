// libFuzzer target: parameter files as a management server (or a broken download) may leave them,
// through ParseTmsParam under AddressSanitizer and UndefinedBehaviorSanitizer. Besides "no crash,
// no read outside the bytes handed over" it checks that a result is -1 exactly for a file shorter
// than its header, that every text field of the records stays terminated within its capacity, and
// that the files the download writes stay sound: setting.ini and mnginit.ini still load, and hold
// no key that neither the factory file nor the parameter table names.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "settings_shim.h"
#include "tms/param_table.h"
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

using KeySet = std::set<std::pair<std::string, std::string>>;

void addKeysOf(const termsdk::IniFile& ini, KeySet& keys) {
  for (int i = 0; i < ini.sectionCount(); ++i) {
    const std::string& section = *ini.sectionName(i);
    for (int k = 0; k < ini.keyCount(section); ++k) keys.insert({section, *ini.keyName(section, k)});
  }
}

// The keys the table lets the download write to a file: its rows', and the two the supervisor
// password's row clears beside its own.
KeySet tableKeys(const char* path) {
  KeySet keys;
  const bool setting = std::strcmp(path, FILE_SETTING) == 0;
  for (size_t i = 0; i < paramRowCount(); ++i) {
    const ParamRow& row = paramRowAt(i);
    if (row.target == ParamTarget::TraceOnly || (row.target == ParamTarget::Setting) != setting) continue;
    keys.insert({row.section, row.key});
    if (row.effect == ParamEffect::SupervisorPass) {
      keys.insert({"MISC", "SupportUserLock"});
      keys.insert({"MISC", "SupportUserFailedTimes"});
    }
  }
  return keys;
}

void filesSound() {
  size_t count = 0;
  const ShimFile* files = shimFiles(&count);
  for (size_t i = 0; i < count; ++i) {
    const ShimFile& f = files[i];
    if (termsdk::IniFile::isDamagedText(f.text)) __builtin_trap();   // the next start would not load it
    KeySet allowed = tableKeys(f.path);
    addKeysOf(termsdk::IniFile::parse(f.factory), allowed);
    KeySet now;
    termsdk::IniFile written = termsdk::IniFile::parse(f.text);
    if (!written.malformedLines().empty()) __builtin_trap();
    addKeysOf(written, now);
    for (const auto& key : now)
      if (!allowed.count(key)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that any read past it is caught.
  std::vector<std::uint8_t> bytes(data, data + size);
  int length = static_cast<int>(size > 1u << 20 ? 1u << 20 : size);
  resetShimFiles();
  int result = ParseTmsParam(bytes.empty() ? nullptr : bytes.data(), length);
  if ((result == TMS_PARSE_TOO_SHORT) != (length < 34)) __builtin_trap();
  if (result != 0 && result != TMS_PARSE_TOO_SHORT) __builtin_trap();
  recordsIntact();
  filesSound();
  return 0;
}
