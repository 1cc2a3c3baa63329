// Support menu item 1: the host link set-up. Each value is written as soon as it is confirmed; a
// cancel, or a write that fails, reloads setting.ini so that memory never holds what the file does
// not, and a failed write ends the set-up with "Operation failed".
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

// How a step of the set-up ended.
enum class Step { Done, Cancelled, NotWritten };

// The end of a set-up left half-way: memory is read back from the file, which holds every value
// confirmed and written before the step, and the step's value only if it was written.
int leftAt(const char* step, Step how) {
  const bool cancel = how == Step::Cancelled;
  TRACE("supportMenuBankCommunication: %s %s", step, cancel ? "cancelled" : "not written; the file keeps the one before");
  readSettingFile();
  menuNotice(cancel ? UI_MSG_CANCELLED : UI_MSG_FAILED, kNoticeMs);
  return -1;
}

Step write(const char* section, const char* key, const char* value) {
  int result = updateSettingKeyValue(section, key, value);
  TRACE("supportMenuBankCommunication: [%s] %s written [%d]", section, key, result);
  return result < 0 ? Step::NotWritten : Step::Done;
}

// The access point name. The name dialog starts empty, so the current name stands on row 2 and an
// empty entry keeps it.
Step editApn() {
  sdkDispClearScreen();
  showTitle(UI_MSG_BANK_LINK_SETTINGS, 0);
  showTextRow("APN", 1, SDK_DISP_CENTER, 0);
  const char* current = setting.ApnName[0] ? setting.ApnName : setting.Operator;
  showTextRow(current, 2, SDK_DISP_CENTER, 0);
  char apn[kApnMaxLength + 1] = {0};
  if (getName(kInputRow, 0, kApnMaxLength, DIALOG_TIMEOUT_MS, apn) != 0) return Step::Cancelled;
  if (apn[0] == '\0') std::snprintf(apn, sizeof apn, "%.20s", current);
  std::snprintf(setting.ApnName, sizeof setting.ApnName, "%s", apn);
  return write("GPRS", "ApnName", apn);
}

// showServerInfMenu: the server address and port of the link kind, each written at once.
Step editServer(const char* section, const char* addressKey, char* address, size_t addressSize,
                const char* portKey, char* port, size_t portSize) {
  sdkDispClearScreen();
  showTitle(UI_MSG_BANK_LINK_SETTINGS, 0);
  showMessageRow(UI_MSG_SERVER_PORT, 1, SDK_DISP_CENTER, 0);
  showTextRow(address, 2, SDK_DISP_CENTER, 0);
  char newAddress[EDIT_TEXT_SIZE] = {0};
  if (editIpAddress(kInputRow, address, newAddress) != 0) return Step::Cancelled;
  std::snprintf(address, addressSize, "%s", newAddress);
  if (write(section, addressKey, newAddress) != Step::Done) return Step::NotWritten;

  sdkDispClearScreen();
  showTitle(UI_MSG_BANK_LINK_SETTINGS, 0);
  char newPort[8] = {0};
  std::snprintf(newPort, sizeof newPort, "%s", port);
  if (getNumbers(kInputRow, 2, 5, DIALOG_TIMEOUT_MS, newPort, 0) != 0) return Step::Cancelled;
  std::snprintf(port, portSize, "%s", newPort);
  return write(section, portKey, newPort);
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
  if (kind < 0) return leftAt("link kind", Step::Cancelled);
  setting.HostConnectionType = kind - 1;
  Step step = write("MISC", "HostConnectionType", kind - 1 == kHostLinkWifi ? "1" : "0");
  if (step != Step::Done) return leftAt("link kind", step);
  if (managementFollowsLink(setting.HostConnectionType) < 0) return leftAt("management link", Step::NotWritten);

  if (setting.HostConnectionType == kHostLinkGprs) {
    getOperatorType();
    if ((step = write("GPRS", "Operator", setting.Operator)) != Step::Done) return leftAt("operator", step);
    if ((step = editApn()) != Step::Done) return leftAt("APN", step);
    step = editServer("GPRS", "GprsIp", setting.GprsIp, sizeof setting.GprsIp, "GprsPort", setting.GprsPort,
                      sizeof setting.GprsPort);
    if (step != Step::Done) return leftAt("GPRS server", step);
  } else {
    step = editServer("WIFI", "WiFiIp", setting.WiFiIp, sizeof setting.WiFiIp, "WiFiPort", setting.WiFiPort,
                      sizeof setting.WiFiPort);
    if (step != Step::Done) return leftAt("Wi-Fi server", step);
  }

  int ssl = chooseSsl();
  if (ssl < 0) return leftAt("SSL", Step::Cancelled);
  char sslText[12];
  std::snprintf(sslText, sizeof sslText, "%d", ssl - 1);
  if ((step = write("SSL", "SslType", sslText)) != Step::Done) return leftAt("SSL", step);

  sdkDispClearScreen();
  showTitleText("NII", 0);
  char nii[8] = {0};
  std::snprintf(nii, sizeof nii, "%.4s", setting.DestNii);
  if (getNumbers(kInputRow, 1, 4, DIALOG_TIMEOUT_MS, nii, 1) != 0) return leftAt("NII", Step::Cancelled);
  if ((step = write("MISC", "DestNii", nii)) != Step::Done) return leftAt("NII", step);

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
