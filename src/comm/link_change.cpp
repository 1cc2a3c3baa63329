// The dialog that switches the host link between GPRS and Wi-Fi, and the settings it writes.
#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "comm/comm.h"
#include "core/management_servers.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "trace/trace.h"

namespace {

// How long each notice stays on screen before the dialog returns.
constexpr int kNoticeMs = 1500;
// The menu identifiers, which are also the values showMenuEx returns and takes as the preselected
// item.
constexpr int kItemGprs = 1;
constexpr int kItemWifi = 2;

void waitScreen() {
  sdkDispClearScreen();
  showTitle(UI_MSG_CHANGE_CONNECTION_TYPE, 0);
  showMessageRow(UI_MSG_PLEASE_WAIT_LINK, 1, SDK_DISP_CENTER, 0);
}

// Appends " * " to the item's text; snprintf is bounded by the space left, so a text that already
// fills the buffer gains nothing.
void markCurrent(MenuItem* item) {
  size_t n = std::strlen(item->text);
  std::snprintf(item->text + n, sizeof item->text - n, " * ");
}

// After a successful switch: the link written down, and the management client moved to it.
int writeLinkKind(int kind) {
  // The in-memory link kind changes even when the ini write below fails.
  setting.HostConnectionType = kind;
  char value[8];
  std::snprintf(value, sizeof value, "%d", kind);
  int result = addIniKeyValue(FILE_SETTING, "MISC", "HostConnectionType", value);
  // The management client is moved whatever the write returned, and the ini write's result is what
  // is returned.
  managementFollowsLink(kind);
  return result;
}

// The immediate connect of connectNow: its result when it failed, else 0.
int connectAtOnce(int connectNow) {
  // Only connectNow == 1 connects; any other value counts as no failure.
  if (connectNow != 1) return 0;
  int r = remoteConnectX();
  if (r == SDK_OK) return 0;
  showMessageRow(UI_MSG_LINK_SETUP_FAILED, 2, SDK_DISP_CENTER, kNoticeMs);
  // A failing result of 0 becomes -1, because 0 tells the caller that nothing failed.
  return r == 0 ? -1 : r;
}

}  // namespace

int changeConnectionType(int connectNow) {
  waitScreen();
  MenuItem items[2];
  // Opening Wi-Fi only probes it: it is closed at once, and when it does not open, the Wi-Fi item
  // is shown but disabled.
  const bool wifiUsable = sdkWIFIOpen() == 0;
  if (wifiUsable) sdkWIFIClose();
  setMenuItem(kItemGprs, UI_MSG_SIM_CARD_GPRS, 1, &items[0]);
  setMenuItem(kItemWifi, UI_MSG_WIFI, wifiUsable ? 1 : 0, &items[1]);
  int selected = -1;
  // Nothing is preselected (-1) when the saved link is Wi-Fi but Wi-Fi cannot open, or is any
  // other kind.
  if (setting.HostConnectionType == LINK_GPRS) {
    markCurrent(&items[0]);
    selected = 1;
  } else if (setting.HostConnectionType == LINK_WIFI && wifiUsable) {
    markCurrent(&items[1]);
    selected = 2;
  }
  // Any result other than 1 or 2 is treated as a cancel and returned unchanged.
  const int choice = showMenuEx(2, items, selected, UI_MSG_CHANGE_CONNECTION_TYPE);
  TRACE("changeConnectionType::showMenuEx[%d] wifi[%d]", choice, wifiUsable ? 1 : 0);

  int result;
  if (choice == kItemGprs) {
    waitScreen();
    // The address and port are read again from the file, so the link is configured from what is
    // saved rather than what memory holds.
    getIniKeyValue(FILE_SETTING, "GPRS", "GprsIp", setting.GprsIp, sizeof setting.GprsIp);
    getIniKeyValue(FILE_SETTING, "GPRS", "GprsPort", setting.GprsPort, sizeof setting.GprsPort);
    remoteDisconnectX();
    result = gprsSetup();
    // gprsSetup reports success as 1; on failure neither the setting nor the file changes.
    if (result != 1) {
      showMessageRow(UI_MSG_LINK_SETUP_FAILED, 2, SDK_DISP_CENTER, kNoticeMs);
      TRACE("+++++ shortcutChangeConnectionType[%d] +++++", result);
      return result;
    }
    result = writeLinkKind(LINK_GPRS);
  } else if (choice == kItemWifi) {
    waitScreen();
    remoteDisconnectX();
    // connectWiFi uses these: the address and port for the link record, the SSID to decide whether
    // to prefill the pass phrase, and the saved pass phrase as that prefill.
    getIniKeyValue(FILE_SETTING, "WIFI", "WiFiIp", setting.WiFiIp, sizeof setting.WiFiIp);
    getIniKeyValue(FILE_SETTING, "WIFI", "WiFiPort", setting.WiFiPort, sizeof setting.WiFiPort);
    getIniKeyValue(FILE_SETTING, "WIFI", "WiFiSsid", setting.WiFiSsid, sizeof setting.WiFiSsid);
    getIniKeyValue(FILE_SETTING, "WIFI", "WiFiPass", setting.WiFiPass, sizeof setting.WiFiPass);
    result = connectWiFi();
    if (result != 1) {
      // The title is drawn again because the Wi-Fi dialogs replaced the screen.
      showTitle(UI_MSG_CHANGE_CONNECTION_TYPE, 0);
      showMessageRow(UI_MSG_LINK_SETUP_FAILED, 2, SDK_DISP_CENTER, kNoticeMs);
      TRACE("+++++ shortcutChangeConnectionType[%d] +++++", result);
      return result;
    }
    result = writeLinkKind(LINK_WIFI);
  } else {
    showMessageRow(UI_MSG_CANCELLED, 2, SDK_DISP_CENTER, kNoticeMs);
    TRACE("+++++ shortcutChangeConnectionType[%d] +++++", choice);
    return choice;
  }
  // A failed immediate connect is returned instead of the write's result, although the new link
  // kind is already saved.
  int connected = connectAtOnce(connectNow);
  if (connected != 0) {
    TRACE("+++++ shortcutChangeConnectionType[%d] +++++", connected);
    return connected;
  }
  TRACE("+++++ shortcutChangeConnectionType[%d] +++++", result);
  return result;
}
