// The supervisor menu: bank logon, management download, the customer-copy choice, the account
// shares and the password change.
#include "menus/supervisor_menu.h"

#include <sdk.h>

#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "menus/menu_entries.h"
#include "security/passwords.h"
#include "tms/tms.h"
#include "transaction/share_at_origin.h"
#include "trace/trace.h"
#include "transaction/driver.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {

constexpr int kNoticeMs = 1500;

// Item 5 does nothing and returns 0, which keeps the entry numbers aligned with the table's items.
int hidden() { return 0; }

const MenuEntry kEntries[] = {
    {1, supervisorMenuBankLogon, "supervisorMenuBankLogon"},
    {2, shortcutSupervisorTMSconnect, "supervisorMenuTMSConnect"},
    {3, supervisorMenuCustomerReceipt, "supervisorMenuCustomerReceipt"},
    {4, shareFromTheOrigin, "shareFromTheOrigin"},
    {5, hidden, "hidden"},
    {6, supervisorMenuChangePass, "supervisorMenuChangePass"},
};

}  // namespace

int supervisorMenuBankLogon() {
  sdkDispClearScreen();
  showTitle(UI_MSG_BANK_LOGON, 0);
  showMessageRow(UI_MSG_PLEASE_WAIT_LINK, 1, SDK_DISP_CENTER, 0);
  return doLogon();
}

int supervisorMenuCustomerReceipt() {
  int on = chooseOnOff(UI_MSG_CUSTOMER_COPY, setting.SupervisorCustomerReceit);
  // A negative result from the on/off choice means it was cancelled; nothing is written, and that
  // result is returned.
  if (on < 0) {
    sdkDispClearScreen();
    showTitle(UI_MSG_LANGUAGE, 0);
    menuNotice(UI_MSG_CANCELLED, kNoticeMs);
    return on;
  }
  int written = updateSettingKeyValue("RECEIT", "SupervisorCustomerReceit", on ? "1" : "0");
  // The in-memory flag changes only after the file write succeeds, so memory never holds a value
  // the file lacks.
  if (written >= 0) setting.SupervisorCustomerReceit = on;
  TRACE("supervisorMenuCustomerReceipt: SupervisorCustomerReceit[%d] written[%d]", on, written);
  menuNotice(written < 0 ? UI_MSG_FAILED : on ? UI_MSG_ENABLED : UI_MSG_DISABLED, kNoticeMs);
  // Returns the negative write result on failure, otherwise the new state as 0 or 1.
  return written < 0 ? written : on;
}

int shortcutSupervisorLogon() { return supervisorMenuBankLogon(); }

int supervisorMenu() {
  // Any nonzero result from the password check is returned without the menu ever being shown.
  int guard = checkSupervisorPassword();
  if (guard != 0) return guard;
  for (;;) {
    int choice = showMenu(SUPERVISOR_MENU_COUNT, supervisorMenuItems, SUPERVISOR_MENU_TITLE);
    // Only a negative choice ends the loop, and entry results are not returned.
    if (choice < 0) return choice;
    runMenuEntry("supervisor", kEntries, choice);
  }
}
