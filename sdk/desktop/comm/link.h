// The emulated host link: the configuration record the application hands over, the TCP
// connection it brings up, and the device faults of device.ini that a test or a demo switches on.
//
// Every entry point may be called from the application thread and the link thread at once: the
// state below is guarded by one mutex, and no socket wait ever happens while it is held.
#ifndef TERMSDK_COMM_LINK_H
#define TERMSDK_COMM_LINK_H

#include <cstdint>
#include <string>

namespace termsdk::comm {

// What sdkCommConfig keeps of a record.
struct LinkConfig {
  int type = 0;               // SDK_COMM_LINK_GPRS or SDK_COMM_LINK_WIFI
  std::string address;        // dotted IPv4 text
  int port = 0;               // 1..65535
  std::string apn;            // GPRS only
  int connectTimeoutMs = 0;   // terminal time
};

// Reads a 360-byte record; false with the reason when it cannot be used.
bool parseConfigRecord(const unsigned char* record, LinkConfig* out, std::string* why);

// The link kinds the application's settings know (MISC HostConnectionType).
enum HostLinkKind { kGprs = 0, kWifi = 1, kLan = 2, kPstn = 3 };
// The host link chosen in setting.ini; LAN and PSTN use its LAN address, which the application
// never hands over in a record.
int settingsLinkKind();
bool settingsLanHost(std::string* address, int* port);

// Device faults (device.ini), read at every call so that a run-time change shows at once.
bool gprsCoverage();          // GPRS.Coverage, 1 unless set to 0
bool wifiModulePresent();     // WIFI.Module, 1 unless set to 0
bool simPresent();            // SIM.Present
bool connectRefused();        // LINK.ConnectRefused
int connectDelayMs();         // LINK.ConnectDelayMs: the network's set-up time, terminal ms
bool sendFails();             // LINK.SendFails
int answerCutAfter();         // LINK.AnswerCutAfter: bytes of an answer delivered, 0 all

}  // namespace termsdk::comm

#endif
