// The terminal-management client: downloads the parameter set into the application directory.
#ifndef PAYTERM_SDK_TMS_H
#define PAYTERM_SDK_TMS_H

#include "base.h"

SDK_EXTERN_C_BEGIN

// The words sdkSysTravelManage leaves in message fit in this many bytes, terminator included.
#define SDK_TMS_MESSAGE_SIZE 128

// Runs one exchange with the management server named in mnglocal.ini and leaves the parameters in
// TmsDownAppParam in the application directory. message receives up to SDK_TMS_MESSAGE_SIZE - 1
// characters: a few words on the outcome. SDK_OK when the parameters were written (or the server
// had none); SDK_ERR when the exchange failed, and then no parameter file, whole or partial, is
// left by it. showProgress non-zero: the SDK shows what it is doing on row 4.
int sdkSysTravelManage(int mode, int* kind, int showProgress, char* message);

// Which servers the client calls. COMMUNICATE mode of mnglocal.ini, read as a decimal number (a
// missing or empty value is 0), is the link the client goes out on; the servers stand in that
// link's section: "GPRS" for SDK_TMS_MODE_GPRS, "LAN" for every other mode (Wi-Fi and Ethernet
// reach the server alike). In the section, server1 and port1 name the first server, server2 and
// port2 the one tried when the first cannot be reached.
#define SDK_TMS_MODE_GPRS 0
#define SDK_TMS_MODE_WIFI 5
#define SDK_TMS_SERVER_COUNT 2

typedef struct SdkTmsServerKeys {
  const char* section;
  const char* server;
  const char* port;
} SdkTmsServerKeys;

// The section and keys of server index (0 the first, 1 the second) for the client's mode.
static inline SdkTmsServerKeys sdkTmsServerKeys(int mode, int index) {
  static const char* const kServers[SDK_TMS_SERVER_COUNT] = {"server1", "server2"};
  static const char* const kPorts[SDK_TMS_SERVER_COUNT] = {"port1", "port2"};
  const int i = index == 1 ? 1 : 0;
  SdkTmsServerKeys keys;
  keys.section = mode == SDK_TMS_MODE_GPRS ? "GPRS" : "LAN";
  keys.server = kServers[i];
  keys.port = kPorts[i];
  return keys;
}

SDK_EXTERN_C_END

#endif
