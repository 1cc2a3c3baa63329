// The host link: configuring the GPRS and Wi-Fi links from the settings, bringing the link up and
// down, the link thread of the customer menu, one request/response exchange, and the dialog that
// switches the host link between GPRS and Wi-Fi.
#ifndef PAYTERM_COMM_COMM_H
#define PAYTERM_COMM_COMM_H

#include <pthread.h>

#include <atomic>

#include "core/settings.h"
#include "record/result_codes.h"

// The link state shared with the link thread. The application thread stores "setting up" before it
// starts the thread; after that every move goes through linkMove, so that a give-up of the
// application thread is never overwritten by a late result of the thread.
enum LinkState : int {
  CONNECTION_NONE = 0,
  CONNECTION_SETTING_UP = 1,
  CONNECTION_UP = 2,
  CONNECTION_FAILED = 3,
};
extern std::atomic<LinkState> connectionStatus;
// 1 while somebody still wants the result of a set-up.
extern std::atomic<int> connectionWanted;

// Moves the link state from `from` to `to` (compare and exchange); false, and nothing changed, when
// it was not `from`.
bool linkMove(LinkState from, LinkState to);
// The application thread gives a link up: any state but "up" becomes "none". False when the link
// is up (it came up just now).
bool giveUpLink();

// Host link kinds (LINK_GPRS and the others): core/settings.h.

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
// It expects "setting up" stored and the SIM checked: startLinkThread does both.
void* tryConnectX(void* unused);
// The customer menu's start of the link thread, on the application thread: the SIM check, then
// connectionWanted and "setting up" stored before the thread starts. 0 started (*thread is to be
// joined), RESULT_SIM_REFUSED (state "failed", no thread), -2 no thread could be made.
int startLinkThread(pthread_t* thread);
// Polls, every pollMs, the set-up the link thread runs: true when the link is up. Gives up after
// waitMs, except on a PSTN link (its dial-up ends by itself).
bool waitForLink(int waitMs, int pollMs);
// Waits up to waitMs for the link to be up, whatever its state now; gives it up otherwise.
bool waitForLinkAgain(int waitMs, int pollMs);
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
