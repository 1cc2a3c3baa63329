/*
 * Runs the manager's menu once the manager password check returns 0. The menu is then shown again
 * after every entry, and each choice runs through the value-to-function table. A negative menu
 * result, or the guard's refusal, is returned to the caller. The password-reset item is defined
 * here and resets three items in one call.
 */
#include "menus/manager_menu.h"

#include <sdk.h>

#include "core/ui_message_ids.h"
#include "menus/menu_entries.h"
#include "menus/password_reset.h"
#include "security/passwords.h"
#include "trace/trace.h"
#include "ui/menu.h"

namespace {

const MenuEntry kEntries[] = {
    {1, managerMenuTerminalIdentity, "managerMenuTerminalIdentity"},
    {2, managerMenuMenuControlSteps, "managerMenuMenuControlSteps"},
    {3, managerMenuClearReversal, "managerMenuClearReversal"},
    {4, managerMenuClearRecords, "managerMenuClearRecords"},
    {5, managerMenuResetPassword, "managerMenuResetPassword"},
};

}  // namespace

int managerMenuResetPassword() {
  const PasswordResetItem items[] = {kMerchantPasswordReset, kSupervisorPasswordReset, kSupportLockReset};
  // The count passed must match the three items listed above.
  return resetPasswords(UI_MSG_RESET_PASSWORDS, items, 3);
}

int managerMenu() {
  int guard = checkManagerPassword();
  if (guard != 0) return guard;
  for (;;) {
    int choice = showMenu(MANAGER_MENU_COUNT, managerMenuItems, MANAGER_MENU_TITLE);
    if (choice < 0) return choice;
    runMenuEntry("manager", kEntries, choice);
  }
}
