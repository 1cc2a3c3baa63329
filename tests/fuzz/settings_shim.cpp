// The fuzz build of the parameter decoder links it without the desktop SDK: the records live here,
// and the two calls that would write files work on setting.ini and mnginit.ini kept in memory
// instead (the INI documents of the SDK, so the same writer rules hold), starting each input from
// the factory files. The target then checks what the download left in them.
#include "settings_shim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "core/settings.h"
#include "sdk.h"
#include "tms/tms.h"

Setting setting;
TmsSetting tmsSetting;

namespace {

ShimFile g_files[] = {{FILE_SETTING, "setting.ini", {}, {}}, {FILE_MNGINIT, "mnginit.ini", {}, {}}};

std::string factoryText(const char* name) {
  const char* source = std::getenv("PAYTERM_SOURCE_DIR");
  if (!source) return "";
  std::ifstream in(std::string(source) + "/res/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ShimFile* fileOf(const char* path) {
  for (ShimFile& f : g_files)
    if (std::strcmp(path, f.path) == 0) return &f;
  return nullptr;
}

}  // namespace

void resetShimFiles() {
  for (ShimFile& f : g_files) {
    if (f.factory.empty()) f.factory = factoryText(f.name);
    f.text = f.factory;
  }
}

const ShimFile* shimFiles(size_t* count) {
  *count = sizeof g_files / sizeof g_files[0];
  return g_files;
}

int addIniKeyValue(const char* path, const char* section, const char* key, const char* value) {
  if (!path || !section || !key || !value) __builtin_trap();
  ShimFile* file = fileOf(path);
  if (!file) __builtin_trap();
  if (std::strlen(value) >= SDK_INI_VALUE_MAX) __builtin_trap();
  termsdk::IniFile ini = termsdk::IniFile::parse(file->text);
  // The decoder must never hand the writer a text it refuses: a refusal here is a decoder fault.
  if (!ini.put(section, key, value)) __builtin_trap();
  file->text = ini.serialize();
  return 1;
}

// A link entry moves the management client's mode (core/management_servers.cpp), which reads it
// back with this.
int getIniKeyValue(const char* path, const char* section, const char* key, char* out, size_t outSize) {
  ShimFile* file = fileOf(path);
  if (!file || !out || outSize == 0) __builtin_trap();
  const std::optional<std::string> value = termsdk::IniFile::parse(file->text).value(section, key);
  if (!value) return SDK_ERR;
  std::snprintf(out, outSize, "%s", value->c_str());
  return SDK_OK;
}

int sdkSysCmd(const char* command, int* result) {
  if (std::strcmp(command, "cp " FILE_MNGINIT " " FILE_MNGLOCAL) != 0) __builtin_trap();
  if (result) *result = 0;
  return SDK_OK;
}

extern "C" void sdkDebugTraceHex(const char*, const char*, const void* data, int length) {
  // Reads every byte it is handed, as the real trace does.
  volatile unsigned char sink = 0;
  for (int i = 0; i < length; ++i) sink ^= static_cast<const unsigned char*>(data)[i];
}
