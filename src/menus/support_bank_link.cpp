// Support menu item 1: the host link set-up. Each value is written as soon as it is confirmed; a
// cancel reloads setting.ini so that memory never holds what the file does not.
#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "comm/comm.h"
#include "comm/sim_registration.h"
#include "core/management_servers.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "menus/menu_entries.h"
#include "menus/support_menu.h"
#include "trace/trace.h"
#include "ui/dialogs.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {

constexpr int kNoticeMs = 1500;
constexpr int kApnMaxLength = 20;
constexpr int kHostLinkGprs = 0;
constexpr int kHostLinkWifi = 1;
constexpr int kInputRow = 4;

int cancelled(const char* step) {
  TRACE("supportMenuBankCommunication: %s cancelled", step);
  readSettingFile();
  menuNotice(UI_MSG_CANCELLED, kNoticeMs);
  return -1;
}

void write(const char* section, const char* key, const char* value) {
  int result = updateSettingKeyValue(section, key, value);
  TRACE("supportMenuBankCommunication: [%s] %s written [%d]", section, key, result);
}

// The access point name. The name dialog starts empty, so the current name stands on row 2 and an
// empty entry keeps it.
bool editApn() {
  sdkDispClearScreen();
  showTitle(UI_MSG_BANK_LINK_SETTINGS, 0);
  showTextRow("APN", 1, SDK_DISP_CENTER, 0);
  const char* current = setting.ApnName[0] ? setting.ApnName : setting.Operator;
  showTextRow(current, 2, SDK_DISP_CENTER, 0);
  char apn[kApnMaxLength + 1] = {0};
  if (getName(kInputRow, 0, kApnMaxLength, DIALOG_TIMEOUT_MS, apn) != 0) return false;
  if (apn[0] == '\0') std::snprintf(apn, sizeof apn, "%.20s", current);
  std::snprintf(setting.ApnName, sizeof setting.ApnName, "%s", apn);
  write("GPRS", "ApnName", apn);
  return true;
}

// showServerInfMenu: the server address and port of the link kind, each written at once.
bool editServer(const char* section, const char* addressKey, char* address, size_t addressSize,
                const char* portKey, char* port, size_t portSize) {
  sdkDispClearScreen();
  showTitle(UI_MSG_BANK_LINK_SETTINGS, 0);
  showMessageRow(UI_MSG_SERVER_PORT, 1, SDK_DISP_CENTER, 0);
  showTextRow(address, 2, SDK_DISP_CENTER, 0);
  char newAddress[EDIT_TEXT_SIZE] = {0};
  if (editIpAddress(kInputRow, address, newAddress) != 0) return false;
  std::snprintf(address, addressSize, "%s", newAddress);
  write(section, addressKey, newAddress);

  sdkDispClearScreen();
  showTitle(UI_MSG_BANK_LINK_SETTINGS, 0);
  char newPort[8] = {0};
  std::snprintf(newPort, sizeof newPort, "%s", port);
  if (getNumbers(kInputRow, 2, 5, DIALOG_TIMEOUT_MS, newPort, 0) != 0) return false;
  std::snprintf(port, portSize, "%s", newPort);
  write(section, portKey, newPort);
  return true;
}

// The SSL choice is always shown in English: the protocol names have no Persian form.
int chooseSsl() {
  static const char* const kNames[] = {"None", "SSL v3", "TLS v1.2"};
  MenuItem items[3];
  for (int i = 0; i < 3; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%s", i == setting.SslType ? "* " : "", kNames[i]);
    setMenuItemText(i + 1, text, 1, &items[i]);
  }
  return showMenuEx(3, items, setting.SslType >= 0 && setting.SslType < 3 ? setting.SslType + 1 : -1, UI_MSG_BANK_LINK_SETTINGS);
}

}  // namespace

int supportMenuBankCommunication() {
  static const int kLinkMessages[] = {179, 178};
  int kind = chooseMarked(UI_MSG_BANK_LINK_SETTINGS, kLinkMessages, 2, setting.HostConnectionType == kHostLinkWifi ? 1 : 0);
  if (kind < 0) return cancelled("link kind");
  setting.HostConnectionType = kind - 1;
  write("MISC", "HostConnectionType", kind - 1 == kHostLinkWifi ? "1" : "0");
  managementFollowsLink(setting.HostConnectionType);

  if (setting.HostConnectionType == kHostLinkGprs) {
    getOperatorType();
    write("GPRS", "Operator", setting.Operator);
    if (!editApn()) return cancelled("APN");
    if (!editServer("GPRS", "GprsIp", setting.GprsIp, sizeof setting.GprsIp, "GprsPort", setting.GprsPort,
                    sizeof setting.GprsPort))
      return cancelled("GPRS server");
  } else {
    if (!editServer("WIFI", "WiFiIp", setting.WiFiIp, sizeof setting.WiFiIp, "WiFiPort", setting.WiFiPort,
                    sizeof setting.WiFiPort))
      return cancelled("Wi-Fi server");
  }

  int ssl = chooseSsl();
  if (ssl < 0) return cancelled("SSL");
  char sslText[12];
  std::snprintf(sslText, sizeof sslText, "%d", ssl - 1);
  write("SSL", "SslType", sslText);

  sdkDispClearScreen();
  showTitleText("NII", 0);
  char nii[8] = {0};
  std::snprintf(nii, sizeof nii, "%.4s", setting.DestNii);
  if (getNumbers(kInputRow, 1, 4, DIALOG_TIMEOUT_MS, nii, 1) != 0) return cancelled("NII");
  write("MISC", "DestNii", nii);

  readSettingFile();
  sdkDispClearScreen();
  showTitle(UI_MSG_BANK_LINK_SETTINGS, 0);
  showMessageRow(UI_MSG_PLEASE_WAIT_LINK, 1, SDK_DISP_CENTER, 0);
  int setup = connectionSetup(0);
  connectionWanted.store(1);
  int link = remoteConnectXSmax(UI_MSG_BANK_LINK_SETTINGS, UI_MSG_PLEASE_WAIT_LINK);
  remoteDisconnectX();
  TRACE("supportMenuBankCommunication: connectionSetup[%d] link[%d]", setup, link);
  menuNotice(link == 1 ? UI_MSG_SUCCESSFUL : UI_MSG_FAILED, kNoticeMs);
  return link == 1 ? 0 : link;
}
