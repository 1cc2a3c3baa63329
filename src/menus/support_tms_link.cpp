// Support menu item 2: the management server's addresses, those the download client calls (the
// section its mode names, core/management_servers.h). Each value is written to mnginit.ini as soon
// as it is confirmed; the client's copy (mnglocal.ini) follows once all four are in.
#include <sdk.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/management_servers.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "menus/menu_entries.h"
#include "menus/support_menu.h"
#include "tms/tms.h"
#include "trace/trace.h"
#include "ui/dialogs.h"
#include "ui/screen.h"

namespace {

constexpr int kInputRow = 4;
constexpr int kNoticeMs = 1500;
constexpr int kPortMinDigits = 4;
constexpr int kPortMaxDigits = 11;
constexpr const char* kCopyMngInit = "cp " FILE_MNGINIT " " FILE_MNGLOCAL;

// The row under the prompt: first or second server.
constexpr int kServerQualifiers[SDK_TMS_SERVER_COUNT] = {UI_MSG_FIRST_SERVER, UI_MSG_SECOND_SERVER};

enum class Step { Done, Cancelled, NotWritten };

// A set-up left half-way, cancelled or for a value that could not be written: memory is read back
// from mnginit.ini, which keeps every value written before.
int leftAt(const char* step, Step how) {
  const bool cancel = how == Step::Cancelled;
  TRACE("supportMenuTmsCommunication: %s %s", step, cancel ? "cancelled" : "not written; the file keeps the one before");
  readTmsSettingFile();
  menuNotice(cancel ? UI_MSG_CANCELLED : UI_MSG_FAILED, kNoticeMs);
  return -1;
}

void prompt(int label, int qualifier, const char* current) {
  sdkDispClearScreen();
  showTitle(UI_MSG_TMS_SETTINGS, 0);
  showMessageRow(label, 1, SDK_DISP_CENTER, 0);
  showMessageRow(qualifier, 2, SDK_DISP_CENTER, 0);
  if (current[0]) showTextRow(current, 3, SDK_DISP_CENTER, 0);
}

Step write(const char* section, const char* key, const char* value) {
  int result = addIniKeyValue(FILE_MNGINIT, section, key, value);
  TRACE("supportMenuTmsCommunication: [%s] %s = %s written [%d]", section, key, value, result);
  return result < 0 ? Step::NotWritten : Step::Done;
}

Step editAddress(const SdkTmsServerKeys& keys, int qualifier) {
  char current[EDIT_TEXT_SIZE] = {0};
  getIniKeyValue(FILE_MNGINIT, keys.section, keys.server, current, sizeof current);
  prompt(UI_MSG_TMS_SERVER_ADDRESS, qualifier, current);
  char entered[EDIT_TEXT_SIZE] = {0};
  if (editIpAddress(kInputRow, current, entered) != 0) return Step::Cancelled;
  return write(keys.section, keys.server, withoutLeadingZeros(entered).c_str());
}

Step editPort(const SdkTmsServerKeys& keys, int qualifier) {
  char port[kPortMaxDigits + 1] = {0};
  getIniKeyValue(FILE_MNGINIT, keys.section, keys.port, port, sizeof port);
  prompt(UI_MSG_TMS_SERVER_PORT, qualifier, "");
  if (getNumbers(kInputRow, kPortMinDigits, kPortMaxDigits, DIALOG_TIMEOUT_MS, port, 0) != 0) return Step::Cancelled;
  return write(keys.section, keys.port, port);
}

}  // namespace

// "010.001.000.005" is written "10.1.0.5": the client reads the groups as numbers.
std::string withoutLeadingZeros(const char* address) {
  std::string out;
  bool groupStart = true;
  for (const char* p = address; *p; ++p) {
    if (*p == '.') {
      if (groupStart) out += '0';   // an empty or all-zero group is 0
      out += '.';
      groupStart = true;
      continue;
    }
    if (groupStart && *p == '0') continue;
    out += *p;
    groupStart = false;
  }
  if (groupStart && !out.empty()) out += '0';
  return out;
}

int supportMenuTmsCommunication() {
  // A dial-up terminal's management data are its phone lines, which this entry does not edit.
  if (setting.HostConnectionType == LINK_PSTN) {
    TRACE("supportMenuTmsCommunication: no management servers for link %d", setting.HostConnectionType);
    return 0;
  }
  for (int i = 0; i < SDK_TMS_SERVER_COUNT; ++i) {
    const SdkTmsServerKeys keys = managementServerKeys(i);
    Step how = editAddress(keys, kServerQualifiers[i]);
    if (how != Step::Done) return leftAt(keys.server, how);
    how = editPort(keys, kServerQualifiers[i]);
    if (how != Step::Done) return leftAt(keys.port, how);
  }
  int status = 0;
  int copied = sdkSysCmd(kCopyMngInit, &status);
  TRACE("supportMenuTmsCommunication: mnglocal.ini copied [%d] status[%d]", copied, status);
  readTmsSettingFile();
  // The client reads its own copy: until it holds the new addresses, the set-up has not taken.
  const bool taken = copied == SDK_OK && status == 0;
  menuNotice(taken ? UI_MSG_SUCCESSFUL : UI_MSG_FAILED, kNoticeMs);
  return taken ? 0 : -1;
}
