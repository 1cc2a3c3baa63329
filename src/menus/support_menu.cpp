// The support menu and its configuration list.
#include "menus/support_menu.h"

#include <sdk.h>

#include "comm/sim_registration.h"
#include "core/ui_message_ids.h"
#include "menus/menu_entries.h"
#include "menus/password_reset.h"
#include "print/reports.h"
#include "security/passwords.h"
#include "trace/trace.h"
#include "ui/menu.h"

namespace {

// The support engineer resets the merchant and supervisor passwords; the lock is the manager's.
int resetPassword() {
  // Only the merchant and supervisor items are passed; the count 2 must match the array's length.
  const PasswordResetItem items[] = {kMerchantPasswordReset, kSupervisorPasswordReset};
  return resetPasswords(UI_MSG_RESET_PASSWORDS, items, 2);
}
// Gives the KCV ticket printer an entry function of its own in the configuration table.
int kcvTicket() { return printKCVinfoTicket(); }

// Items 7 and 8 both run resetPassword under the same name.
const MenuEntry kSupportEntries[] = {
    {1, supportMenuBankCommunication, "supportMenuBankCommunication"},
    {2, supportMenuTmsCommunication, "supportMenuTmsCommunication"},
    {3, supportMenuConfiguration, "supportMenuConfiguration"},
    {4, supportMenuRegisterSimCard, "supportMenuRegisterSimCard"},
    {5, supportMenuSystemTime, "supportMenuSystemTime"},
    {6, supportMenuManageReceipt, "supportMenuManageReceipt"},
    {7, resetPassword, "supportMenuResetPassword"},
    {8, resetPassword, "supportMenuResetPassword"},
};

const MenuEntry kConfigurationEntries[] = {
    {1, supportTELMTotalConfiguration, "supportTELMTotalConfiguration"},
    {2, kcvTicket, "printKcvTicket"},
    {3, supportTELMdefualtConfiguration, "supportTELMdefualtConfiguration"},
    {4, ConfigurationInitial, "ConfigurationInitial"},
};
// Message ids for the configuration items, in the order of kConfigurationEntries: the id at index
// i labels item i + 1.
const int kConfigurationMessages[] = {344, 298, 345, 346};

}  // namespace

int supportMenu() {
  // A nonzero result from the password check is returned as it is, before any menu is shown.
  int guard = checkSupportPassword();
  if (guard != 0) return guard;
  // Left only when showMenu returns a negative choice; each entry's own result is dropped and the
  // menu is shown again.
  for (;;) {
    // The login and the link entries reload the settings: the SIM row follows the link shown now.
    initMenus();
    int choice = showMenu(SUPPORT_MENU_COUNT, supportMenuItems, SUPPORT_MENU_TITLE);
    if (choice < 0) return choice;
    runMenuEntry("support", kSupportEntries, choice);
  }
}

// Unlike supportMenu, shows its list once and returns the chosen entry's result, or showMenu's
// negative result.
int supportMenuConfiguration() {
  MenuItem items[4];
  for (int i = 0; i < 4; ++i) setMenuItem(i + 1, kConfigurationMessages[i], 1, &items[i]);
  int choice = showMenu(4, items, UI_MSG_SUPPORT_CONFIGURATION);
  if (choice < 0) return choice;
  return runMenuEntry("support", kConfigurationEntries, choice);
}
