// The fuzz build of the simulator links the terminal's default-key derivation without the desktop
// SDK: the digest it needs is the SDK's own (the same OpenSSL call); the PIN pad's key loading,
// which the simulator never reaches, stops the run if it is ever called; so does the settings
// writer's file replacement, as the simulator only reads its configuration.
#include <sdk.h>

#include "core/atomic_file.h"
#include "ped/crypto.h"

extern "C" {

int sdkSHA1(const unsigned char* data, int length, unsigned char* digest) {
  if (!data || !digest || length < 0) return SDK_PARA_ERR;
  return termsdk::crypto::sha1(data, static_cast<size_t>(length), digest) ? SDK_OK : SDK_PARA_ERR;
}
int sdkPEDWkDes(int, int, int, const unsigned char*, unsigned char*) { __builtin_trap(); }
int sdkPEDUpdateTmk(int, int, const unsigned char*, int) { __builtin_trap(); }
int sdkAesUpdateTmk(int, int, const unsigned char*, int) { __builtin_trap(); }
void sdkmSleep(int) { __builtin_trap(); }
void sdkDebugTraceHex(const char*, const char*, const void*, int) {}

}  // extern "C"

namespace termsdk {

bool writeFileAtomically(const std::string&, const std::string&, const FileWrite&, std::string*) { __builtin_trap(); }

}  // namespace termsdk
