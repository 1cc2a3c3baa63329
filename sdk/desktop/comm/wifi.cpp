// The emulated Wi-Fi module: the networks around the terminal are those of device.ini's WIFI
// section (Count, then SsidN, SecModeN, PassN); the module itself can be missing (WIFI.Module=0).
#include <cstring>
#include <mutex>
#include <string>

#include <sdk.h>

#include "comm/link.h"
#include "core/terminal.h"

#define WIFI_TRACE(...) SdkDebugTrace("COMM", "wifi.cpp", __func__, __LINE__, __VA_ARGS__)

namespace {

constexpr int kMaxNetworks = 64;
constexpr int kPassOffset = 64;
constexpr int kPassSize = 64;
constexpr int kAuthOffset = 128;

struct Network {
  std::string ssid;
  int securityMode = 0;
  std::string pass;
};

std::mutex g_joinedLock;
std::string g_joined;   // the network the module joined, empty when none

int networkCount() {
  int n = termsdk::deviceInt("WIFI", "Count", 0);
  return n < 0 ? 0 : (n > kMaxNetworks ? kMaxNetworks : n);
}

Network network(int index) {
  std::string n = std::to_string(index + 1);
  return {termsdk::deviceValue("WIFI", "Ssid" + n), termsdk::deviceInt("WIFI", "SecMode" + n, 0),
          termsdk::deviceValue("WIFI", "Pass" + n)};
}

void fill(SdkWifiNetwork* entry, const std::string& ssid, int securityMode) {
  std::memset(entry, 0, sizeof *entry);
  size_t n = std::min(ssid.size(), sizeof entry->ssid - 1);
  std::memcpy(entry->ssid, ssid.data(), n);
  entry->securityMode = securityMode;
}

}  // namespace

extern "C" {

int sdkWIFIOpen(void) {
  if (!termsdk::comm::wifiModulePresent()) {
    WIFI_TRACE("no Wi-Fi module");
    return SDK_ERR;
  }
  return 0;
}

int sdkWIFIClose(void) { return termsdk::comm::wifiModulePresent() ? 0 : SDK_ERR; }

// The network the module is joined to: one entry, or none.
int sdkWIFICheck(SdkWifiNetwork* list, int* count) {
  if (!termsdk::comm::wifiModulePresent()) return SDK_ERR;
  std::string joined;
  {
    std::lock_guard<std::mutex> g(g_joinedLock);
    joined = g_joined;
  }
  if (!count) return 0;
  int capacity = *count;
  *count = 0;
  if (!joined.empty() && list && capacity > 0) {
    fill(&list[0], joined, 0);
    *count = 1;
  }
  return 0;
}

// *count: the room of list in, the number of networks found out (which may exceed the room; only
// the room is written).
int sdkWIFIGetSSIDList(SdkWifiNetwork* list, int* count) {
  if (!list || !count || *count < 0) return SDK_PARA_ERR;
  if (!termsdk::comm::wifiModulePresent()) {
    WIFI_TRACE("no Wi-Fi module");
    return SDK_ERR;
  }
  const int room = *count;
  const int found = networkCount();
  for (int i = 0; i < found && i < room; ++i) {
    Network n = network(i);
    fill(&list[i], n.ssid, n.securityMode);
  }
  *count = found;
  WIFI_TRACE("%d networks found, %d handed over", found, found < room ? found : room);
  return 0;
}

int sdkWIFIConnect(const unsigned char* join) {
  if (!join) return SDK_PARA_ERR;
  if (!termsdk::comm::wifiModulePresent()) {
    WIFI_TRACE("no Wi-Fi module");
    return SDK_ERR;
  }
  std::string ssid(reinterpret_cast<const char*>(join), strnlen(reinterpret_cast<const char*>(join), SDK_WIFI_SSID_LEN));
  std::string pass(reinterpret_cast<const char*>(join + kPassOffset),
                   strnlen(reinterpret_cast<const char*>(join + kPassOffset), kPassSize));
  int32_t auth = 0;
  std::memcpy(&auth, join + kAuthOffset, sizeof auth);
  for (int i = 0, n = networkCount(); i < n; ++i) {
    Network net = network(i);
    if (net.ssid != ssid) continue;
    // An open network takes anyone; a secured one only its own pass phrase.
    if (net.securityMode != 0 && net.pass != pass) {
      WIFI_TRACE("network '%s' refused the pass phrase ****", ssid.c_str());
      return SDK_ERR;
    }
    std::lock_guard<std::mutex> g(g_joinedLock);
    g_joined = ssid;
    WIFI_TRACE("joined network '%s' (security mode %d)", ssid.c_str(), static_cast<int>(auth));
    return 0;
  }
  WIFI_TRACE("no network '%s' in range", ssid.c_str());
  return SDK_ERR;
}

int sdkWIFISignal(void) {
  if (!termsdk::comm::wifiModulePresent()) return 0;
  int level = termsdk::deviceInt("WIFI", "Signal", 0);
  return level < 0 ? 0 : (level > 100 ? 100 : level);
}

}  // extern "C"
