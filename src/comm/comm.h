// The host link: configuring the GPRS and Wi-Fi links from the settings, bringing the link up and
// down, the link thread of the customer menu, one request/response exchange, and the dialog that
// switches the host link between GPRS and Wi-Fi.
#ifndef PAYTERM_COMM_COMM_H
#define PAYTERM_COMM_COMM_H

#include <atomic>

#include "record/result_codes.h"

// The link state shared with the link thread: 0 no link, 1 set-up running, 2 connected, 3 set-up
// failed; and 1 while somebody still wants the result of a set-up.
extern std::atomic<int> connectionStatus;
extern std::atomic<int> connectionWanted;

#define CONNECTION_NONE 0
#define CONNECTION_SETTING_UP 1
#define CONNECTION_UP 2
#define CONNECTION_FAILED 3

// Host link kinds of setting.HostConnectionType.
#define LINK_GPRS 0
#define LINK_WIFI 1
#define LINK_LAN 2
#define LINK_PSTN 3

// Results of the exchange and the link: record/result_codes.h.

// An answer holds at most this many bytes.
#define LINK_ANSWER_SIZE 1024
// The Wi-Fi networks offered at most.
#define WIFI_LIST_SIZE 15

int connectionSetup(int gprsFirst);
int gprsSetup();
int wifiSetup();
int remoteConnectX();
int remoteConnectXS(int titleMessage);
int remoteConnectXSmax(int titleMessage, int message);
int remoteDisconnectX();
// The link thread's body: brings the link up; its result is the set-up result cast to a pointer.
void* tryConnectX(void* unused);
// answer: at least 1024 bytes; *answerLength receives the count received.
int trxAction(const unsigned char* request, int requestLength, unsigned char* answer,
              int* answerLength, int mode, int showMsg, int titleMessage, int connect, int disconnect);
int changeConnectionType(int connectNow);

// "010.001.000.025" -> "10.1.0.25": every dotted component without its leading zeros. Reads at
// most length characters of address; out holds length + 1 bytes. A text without any component
// is copied unchanged.
int removeIpAddressLeadingZero(const char* address, int length, char* out);

struct SdkWifiNetwork;
// Scans for networks: list holds *count entries in, *count receives the number found. The SDK's
// result (0 success).
int wifiScan(SdkWifiNetwork* list, int* count);
// Joins the network: 0 joined, otherwise the SDK's result.
int wifiConnect(const char* name, const char* passPhrase, int securityMode);
// Chooses a network and its pass phrase and joins it: 1 joined (and stored), -1 cancel or no scan,
// -2 no network or the pass phrase dialog cancelled, or the join's failure.
int connectWiFi();

#endif
