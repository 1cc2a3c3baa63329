// The supervisor menu: the bank logon and the password change work; the other entries come with
// the services they open.
#include "menus/supervisor_menu.h"

#include <sdk.h>

#include "menus/menu_entries.h"
#include "security/passwords.h"
#include "tms/tms.h"
#include "trace/trace.h"
#include "transaction/driver.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {

constexpr int kLogonTitle = 65;
constexpr int kWaitMessage = 204;

int customerReceipt() { return entryNotThereYet("supervisorMenuCustomerReceipt"); }
int shareAtOrigin() { return entryNotThereYet("supervisorMenuShareAtOrigin"); }
int hidden() { return 0; }

struct Entry {
  int value;
  int (*run)();
  const char* name;
};

const Entry kEntries[] = {
    {1, supervisorMenuBankLogon, "supervisorMenuBankLogon"},
    {2, shortcutSupervisorTMSconnect, "supervisorMenuTMSConnect"},
    {3, customerReceipt, "supervisorMenuCustomerReceipt"},
    {4, shareAtOrigin, "supervisorMenuShareAtOrigin"},
    {5, hidden, "hidden"},
    {6, supervisorMenuChangePass, "supervisorMenuChangePass"},
};

}  // namespace

int supervisorMenuBankLogon() {
  sdkDispClearScreen();
  showTitle(kLogonTitle, 0);
  showMessageRow(kWaitMessage, 1, SDK_DISP_CENTER, 0);
  return doLogon();
}

int shortcutSupervisorLogon() { return supervisorMenuBankLogon(); }

int supervisorMenu() {
  int guard = checkSupervisorPassword();
  if (guard != 0) return guard;
  for (;;) {
    int choice = showMenu(SUPERVISOR_MENU_COUNT, supervisorMenuItems, SUPERVISOR_MENU_TITLE);
    if (choice < 0) return choice;
    for (const Entry& e : kEntries) {
      if (e.value != choice) continue;
      int result = e.run();
      TRACE("supervisor entry %d %s[%d]", choice, e.name, result);
    }
  }
}
