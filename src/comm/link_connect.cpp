// Bringing the host link up and down, and the link thread the customer menu starts.
//
// The link thread and the application thread share connectionStatus and connectionWanted only:
// the SIM check, which reads and trims the settings, runs on the application thread before the
// thread starts. The SDK's link calls are safe from both threads at once.
#include <sdk.h>

#include <cstdint>

#include "comm/comm.h"
#include "comm/sim_registration.h"
#include "core/settings.h"
#include "ui/screen.h"
#include "trace/trace.h"

std::atomic<LinkState> connectionStatus{CONNECTION_NONE};
std::atomic<int> connectionWanted{0};

namespace {

constexpr int kNotWanted = -1;
constexpr int kNoThread = -2;

// Ends a set-up that was started with "setting up" stored: "up" only while the link is still
// wanted and nobody gave it up meanwhile; a connection nobody waits for is not left open.
int settleSetUp(int created, bool onlyWhileWanted) {
  if (created != SDK_OK) {
    linkMove(CONNECTION_SETTING_UP, CONNECTION_FAILED);
    return created;
  }
  if (onlyWhileWanted && connectionWanted.load() != 1) {
    linkMove(CONNECTION_SETTING_UP, CONNECTION_NONE);
    sdkCommDestoryLink();
    TRACE("remoteConnect::sdkCommCreateLink[%d] no longer wanted", created);
    return kNotWanted;
  }
  if (!linkMove(CONNECTION_SETTING_UP, CONNECTION_UP)) {
    sdkCommDestoryLink();
    TRACE("remoteConnect::sdkCommCreateLink[%d] given up meanwhile", created);
    return kNotWanted;
  }
  return created;
}

int connectLink(bool onlyWhileWanted) {
  int sim = checkSimCardRegistration();
  if (sim != 0) {
    TRACE("remoteConnect::checkSimCardRegistration[%d]", sim);
    return RESULT_SIM_REFUSED;
  }
  connectionStatus.store(CONNECTION_SETTING_UP);
  int r = settleSetUp(sdkCommCreateLink(), onlyWhileWanted);
  TRACE("remoteConnect::sdkCommCreateLink[%d]", r);
  return r;
}

}  // namespace

bool linkMove(LinkState from, LinkState to) { return connectionStatus.compare_exchange_strong(from, to); }

bool giveUpLink() {
  LinkState now = connectionStatus.load();
  while (now != CONNECTION_UP)
    if (connectionStatus.compare_exchange_weak(now, CONNECTION_NONE)) return true;
  return false;
}

int remoteConnectX() { return connectLink(true); }

int remoteConnectXS(int titleMessage) {
  showTitle(titleMessage, 0);
  return connectLink(false);
}

int remoteConnectXSmax(int titleMessage, int message) {
  showTitle(titleMessage, 0);
  showMessageRow(message, 2, SDK_DISP_CENTER, 0);
  return connectLink(false);
}

int remoteDisconnectX() {
  // First the state, so that a set-up still running finds itself given up and drops its link.
  connectionStatus.store(CONNECTION_NONE);
  int r = sdkCommDestoryLink();
  TRACE("remoteDisconnectX::sdkCommDestoryLink[%d]", r);
  return r;
}

void* tryConnectX(void*) {
  TRACE("\r\n Thread::tryConnect ... \r\n");
  int r = settleSetUp(sdkCommCreateLink(), true);
  TRACE("\r\n Thread::tryConnect [%d] \r\n", r);
  return reinterpret_cast<void*>(static_cast<intptr_t>(r));
}

int startLinkThread(pthread_t* thread) {
  int sim = checkSimCardRegistration();
  if (sim != 0) {
    connectionStatus.store(CONNECTION_FAILED);
    TRACE("startLinkThread::checkSimCardRegistration[%d]", sim);
    return RESULT_SIM_REFUSED;
  }
  connectionWanted.store(1);
  connectionStatus.store(CONNECTION_SETTING_UP);
  if (pthread_create(thread, nullptr, tryConnectX, nullptr) != 0) {
    connectionWanted.store(0);
    connectionStatus.store(CONNECTION_NONE);
    return kNoThread;
  }
  return 0;
}

bool waitForLink(int waitMs, int pollMs) {
  unsigned int timer = sdkTimerGetId();
  while (connectionStatus.load() == CONNECTION_SETTING_UP) {
    sdkmSleep(pollMs);
    if (setting.HostConnectionType != LINK_PSTN && sdkTimerIsEnd(timer, waitMs)) {
      // A set-up that ends after this finds itself given up; one that ended just now stands.
      linkMove(CONNECTION_SETTING_UP, CONNECTION_NONE);
      break;
    }
  }
  return connectionStatus.load() == CONNECTION_UP;
}

bool waitForLinkAgain(int waitMs, int pollMs) {
  unsigned int timer = sdkTimerGetId();
  while (connectionStatus.load() != CONNECTION_UP) {
    if (sdkTimerIsEnd(timer, waitMs)) return !giveUpLink();
    sdkmSleep(pollMs);
  }
  return true;
}
