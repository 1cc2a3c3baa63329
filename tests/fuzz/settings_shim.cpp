// The fuzz build of the parameter decoder links it without the desktop SDK: the records live here,
// and the two calls that would write files check what they are handed instead (a key of the
// settings files, a value that fits an INI value, the one copy command) and write nothing.
#include <cstring>

#include "core/settings.h"
#include "sdk.h"
#include "tms/tms.h"

Setting setting;
TmsSetting tmsSetting;

int addIniKeyValue(const char* path, const char* section, const char* key, const char* value) {
  if (!path || !section || !key || !value) __builtin_trap();
  if (std::strcmp(path, FILE_SETTING) != 0 && std::strcmp(path, FILE_MNGINIT) != 0) __builtin_trap();
  if (std::strlen(value) >= SDK_INI_VALUE_MAX) __builtin_trap();
  return 1;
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
