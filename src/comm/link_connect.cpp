// Bringing the host link up and down, and the link thread the customer menu starts.
//
// The link thread and the application thread share connectionStatus and connectionWanted only;
// the SDK's link calls are safe from both threads at once.
#include <sdk.h>

#include <cstdint>

#include "comm/comm.h"
#include "comm/sim_registration.h"
#include "ui/screen.h"
#include "trace/trace.h"

std::atomic<int> connectionStatus{CONNECTION_NONE};
std::atomic<int> connectionWanted{0};

namespace {

int connectLink(bool onlyWhileWanted) {
  int sim = checkSimCardRegistration();
  if (sim != 0) {
    TRACE("remoteConnect::checkSimCardRegistration[%d]", sim);
    return RESULT_SIM_REFUSED;
  }
  connectionStatus = CONNECTION_SETTING_UP;
  int r = sdkCommCreateLink();
  if (onlyWhileWanted && connectionWanted != 1) {
    // Nobody waits for this link any more: a connection that came up late is not left open.
    if (r == SDK_OK) sdkCommDestoryLink();
    TRACE("remoteConnect::sdkCommCreateLink[%d] no longer wanted", r);
    return -1;
  }
  connectionStatus = r == SDK_OK ? CONNECTION_UP : CONNECTION_FAILED;
  TRACE("remoteConnect::sdkCommCreateLink[%d]", r);
  return r;
}

}  // namespace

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
  int r = sdkCommDestoryLink();
  connectionStatus = CONNECTION_NONE;
  TRACE("remoteDisconnectX::sdkCommDestoryLink[%d]", r);
  return r;
}

void* tryConnectX(void*) {
  TRACE("\r\n Thread::tryConnect ... \r\n");
  int r = remoteConnectX();
  connectionStatus = r == SDK_OK ? CONNECTION_UP : CONNECTION_NONE;
  TRACE("\r\n Thread::tryConnect [%d] \r\n", r);
  return reinterpret_cast<void*>(static_cast<intptr_t>(r));
}
