// The configuration list of the support menu: the terminal's identity and host address, the
// factory reset, and the initial configuration that takes a fresh terminal into service (default
// keys from the serial number, then a logon that brings the host's working keys).
#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "comm/comm.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "menus/menu_entries.h"
#include "menus/support_menu.h"
#include "print/reports.h"
#include "security/pinpad.h"
#include "storage/database.h"
#include "trace/trace.h"
#include "transaction/driver.h"
#include "transaction/recovery.h"
#include "ui/dialogs.h"
#include "ui/screen.h"

namespace {

constexpr int kResetRefused = -2;
constexpr int kNotWritten = -3;
constexpr int kInputRow = 4;
constexpr int kShortMs = 1000;
constexpr int kNoticeMs = 3000;
constexpr int kConfirmMs = 30000;

void prompt(int title, int message) {
  sdkDispClearScreen();
  showTitle(title, 0);
  showMessageRow(message, 2, SDK_DISP_CENTER, 0);
}

// The host address and port, written together in one save (never a new address with the old
// port); memory follows only a save that was done.
bool writeHostAddress(const char* address, const char* port) {
  const IniKeyValue keys[] = {{"GPRS", "GprsIp", address}, {"GPRS", "GprsPort", port}};
  const int written = setSettingKeys(keys);
  TRACE("[GPRS] GprsIp, GprsPort written [%d]", written);
  if (written < 0) return false;
  std::snprintf(setting.GprsIp, sizeof setting.GprsIp, "%s", address);
  std::snprintf(setting.GprsPort, sizeof setting.GprsPort, "%s", port);
  return true;
}

// Configures GPRS with the address and port in setting and brings the link up once: true when it
// came up.
bool gprsLinkComesUp() {
  int setup = gprsSetup();
  connectionWanted.store(1);
  int link = setup == 1 ? remoteConnectXSmax(UI_MSG_FULL_CONFIGURATION, UI_MSG_PLEASE_WAIT_LINK) : setup;
  remoteDisconnectX();
  TRACE("GPRS link: gprsSetup[%d] link[%d]", setup, link);
  return link == 1;
}

}  // namespace

int supportTELMTotalConfiguration() {
  char terminal[16] = {0};
  char merchant[16] = {0};
  std::snprintf(terminal, sizeof terminal, "%.8s", config.TerminalNo);
  std::snprintf(merchant, sizeof merchant, "%.15s", config.MerchantNo);

  prompt(UI_MSG_FULL_CONFIGURATION, UI_MSG_ENTER_TERMINAL_NO);
  if (getNumbers(kInputRow, 4, 8, DIALOG_TIMEOUT_MS, terminal, 1) != 0) {
    menuNotice(UI_MSG_CANCELLED, kShortMs);
    return -1;
  }
  prompt(UI_MSG_FULL_CONFIGURATION, UI_MSG_ENTER_MERCHANT_NO);
  if (getNumbers(kInputRow, 4, 15, DIALOG_TIMEOUT_MS, merchant, 1) != 0) {
    menuNotice(UI_MSG_CANCELLED, kShortMs);
    return -1;
  }
  // A terminal in service keeps its identity: only the factory reset frees it.
  if (config.TerminalNo[0] && config.MerchantNo[0] &&
      (std::strcmp(terminal, config.TerminalNo) != 0 || std::strcmp(merchant, config.MerchantNo) != 0)) {
    TRACE("supportTELMTotalConfiguration: identity already set, change refused");
    menuNotice(UI_MSG_IDENTITY_LOCKED, kNoticeMs);
    return -1;
  }

  char oldAddress[sizeof setting.GprsIp];
  char oldPort[sizeof setting.GprsPort];
  std::snprintf(oldAddress, sizeof oldAddress, "%s", setting.GprsIp);
  std::snprintf(oldPort, sizeof oldPort, "%s", setting.GprsPort);
  prompt(UI_MSG_FULL_CONFIGURATION, UI_MSG_SERVER_ADDRESS);
  char address[EDIT_TEXT_SIZE] = {0};
  if (editIpAddress(kInputRow, setting.GprsIp, address) != 0) {
    menuNotice(UI_MSG_CANCELLED, kShortMs);
    return -1;
  }
  prompt(UI_MSG_FULL_CONFIGURATION, UI_MSG_SERVER_PORT);
  char port[8] = {0};
  std::snprintf(port, sizeof port, "%s", setting.GprsPort);
  if (getNumbers(kInputRow, 4, 5, DIALOG_TIMEOUT_MS, port, 0) != 0) {
    menuNotice(UI_MSG_CANCELLED, kShortMs);
    return -1;
  }

  if (std::strcmp(address, oldAddress) != 0 || std::strcmp(port, oldPort) != 0) {
    if (!writeHostAddress(address, port)) {
      menuNotice(UI_MSG_FAILED, kNoticeMs);
      return kNotWritten;
    }
    if (!gprsLinkComesUp()) {
      // Back to the address that worked; should that write fail too, memory keeps what the file
      // holds, the new address.
      if (!writeHostAddress(oldAddress, oldPort)) TRACE("supportTELMTotalConfiguration: old address not restored");
      gprsSetup();
      menuNotice(UI_MSG_FAILED, kNoticeMs);
    }
  }

  const ConfigRecord before = config;
  setField(config.TerminalNo, terminal);
  setField(config.MerchantNo, merchant);
  int saved = updateConfig();
  TRACE("supportTELMTotalConfiguration: TerminalNo[%s] MerchantNo[%s] saved[%d]", config.TerminalNo,
        config.MerchantNo, saved);
  if (saved != SDK_DB_OK) {
    // Not stored means not taken: memory keeps the identity the database still holds.
    config = before;
    menuNotice(UI_MSG_FAILED, kNoticeMs);
    return kNotWritten;
  }
  menuNotice(UI_MSG_SUCCESSFUL, kNoticeMs);
  return saved;
}

int supportTELMdefualtConfiguration() {
  sdkDispClearScreen();
  showTitle(UI_MSG_FACTORY_RESET, 0);
  drawKeyHintBar();
  showMessageRow(UI_MSG_CONFIRM_FACTORY_RESET, 2, SDK_DISP_CENTER, 0);
  if (waitForConfirm(kConfirmMs) != 0) {
    menuNotice(UI_MSG_CANCELLED, kShortMs);
    return -1;
  }
  menuNotice(UI_MSG_PLEASE_WAIT_LINK, 0);
  if (!settleBeforeDeletingRows("factory reset")) {
    TRACE("supportTELMdefualtConfiguration: a transaction is still owed; nothing reset");
    menuNotice(UI_MSG_PREVIOUS_NOT_SETTLED, kNoticeMs);
    return kResetRefused;
  }
  char address[64] = {0};
  char port[16] = {0};
  getIniKeyValue(FILE_SETTING, "MISC", "DefualtIp", address, sizeof address);
  getIniKeyValue(FILE_SETTING, "MISC", "DefualtPort", port, sizeof port);
  // GPRS GprsIp and GprsPort are the keys the link is set up from; the in-memory copies follow
  // with the re-read below.
  const IniKeyValue factory[] = {
      {"MISC", "MerchantPass", "30716"},    {"MISC", "SupervisorPass", "48263"},
      {"MISC", "SupportUserLock", "0"},     {"MISC", "SupportUserFailedTimes", "0"},
      {"GPRS", "GprsIp", address},          {"GPRS", "GprsPort", port},
  };
  // What the reset replaces, kept to be written back should a later step fail.
  char previous[sizeof factory / sizeof factory[0]][SDK_INI_VALUE_MAX] = {};
  IniKeyValue kept[sizeof factory / sizeof factory[0]];
  IniKeyValue written[sizeof factory / sizeof factory[0]];
  size_t count = 0;
  for (const IniKeyValue& k : factory) {
    if (k.value[0] == '\0') {
      TRACE("supportTELMdefualtConfiguration: no factory value for [%s] %s; kept", k.section, k.key);
      continue;
    }
    getIniKeyValue(FILE_SETTING, k.section, k.key, previous[count], sizeof previous[count]);
    kept[count] = {k.section, k.key, previous[count]};
    written[count++] = k;
  }
  // The settings in one save: all of them, or none and nothing else is touched.
  int saved = setIniKeys(FILE_SETTING, written, count);
  TRACE("supportTELMdefualtConfiguration: factory settings written [%d]", saved);
  if (saved < 0) {
    readSettingFile();
    menuNotice(UI_MSG_FAILED, kNoticeMs);
    return kNotWritten;
  }
  int deleted = deleteAllTransactions();
  if (deleted != 1) {
    TRACE("supportTELMdefualtConfiguration: transactions not deleted [%d]", deleted);
    // The rows are still there (the delete is one transaction): the settings go back with them.
    const int restored = setIniKeys(FILE_SETTING, kept, count);
    TRACE("supportTELMdefualtConfiguration: settings restored [%d]", restored);
    readSettingFile();
    menuNotice(UI_MSG_FAILED, kNoticeMs);
    return kNotWritten;
  }
  int keys = clearKeys(0);
  readSettingFile();
  if (setting.HostConnectionType == LINK_GPRS) gprsSetup();
  TRACE("supportTELMdefualtConfiguration: transactions deleted[%d] keys cleared[%d]", deleted, keys);
  if (keys != SDK_OK) {
    // Settings and rows are reset; the keys are not all cleared. Said so, so that it is done again.
    menuNotice(UI_MSG_FAILED, kNoticeMs);
    return kNotWritten;
  }
  menuNotice(UI_MSG_SUCCESSFUL, kNoticeMs);
  return 0;
}

int ConfigurationInitial() {
  sdkDispClearScreen();
  showTitle(UI_MSG_INITIAL_CONFIGURATION, 0);
  showMessageRow(UI_MSG_PLEASE_WAIT_LINK, 2, SDK_DISP_CENTER, kNoticeMs);
  if (config.TerminalNo[0] == '\0' || config.MerchantNo[0] == '\0') {
    TRACE("ConfigurationInitial: terminal or merchant number missing");
    return -1;
  }
  menuNotice(UI_MSG_LOADING_KEYS, kNoticeMs);
  int result = injectMasterKeyFormulla();
  TRACE("ConfigurationInitial: injectMasterKeyFormulla[%d]", result);
  if (result == SDK_OK) {
    connectionWanted.store(1);
    int link = remoteConnectXSmax(UI_MSG_INITIAL_CONFIGURATION, UI_MSG_LOGON);
    result = doTransaction(TT_LOGON);
    remoteDisconnectX();
    TRACE("ConfigurationInitial: link[%d] logon[%d] checkForceLogon[%d]", link, result, checkForceLogon());
  }
  if (result == 0) {
    menuNotice(UI_MSG_CONFIGURATION_DONE, 0);
    printConfigTicket();
  } else if (result < -2) {
    menuNotice(UI_MSG_FAILED, kNoticeMs);
  } else {
    char description[MESSAGE_DESCRIPTION_SIZE] = {0};
    getResponseCodeDescription(result, description);
    clearRows();
    showTextRow(description, 2, SDK_DISP_CENTER, kNoticeMs);
  }
  return result;
}
