// The shortcut menu: its table is built with the others (ui/menu_tables.cpp); this file runs the
// entries.
#include "menus/shortcut_menu.h"

#include <sdk.h>

#include "comm/comm.h"
#include "menus/menu_entries.h"
#include "menus/supervisor_menu.h"
#include "tms/tms.h"
#include "transaction/driver.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "core/ui_message_ids.h"
#include "trace/trace.h"

namespace {

constexpr int kNoticeMs = 1500;

// The SIM balance and recharge are not offered by this terminal's operators.
int simCardNotice(int titleMessage) {
  showTitle(titleMessage, 0);
  showMessageRow(UI_MSG_NOT_AVAILABLE, 2, SDK_DISP_CENTER, kNoticeMs);
  return 0;
}

}  // namespace

// These wrappers give every entry the same no-argument int signature that MenuEntry needs.
int shortcutMerchantRollRequest() { return doRollRequest(); }
int shortcutMerchantSIMcardBalance() { return simCardNotice(UI_MSG_SIM_CARD_BALANCE); }
int shortcutMerchantSIMcardRecharge() { return simCardNotice(UI_MSG_SIM_CARD_RECHARGE); }
int shortcutChangeConnectionType() { return changeConnectionType(0); }

int shortcutMenu() {
  static const MenuEntry kEntries[] = {
      {1, shortcutSupervisorTMSconnect, "shortcutSupervisorTMSconnect"},
      {2, shortcutMerchantRollRequest, "shortcutMerchantRollRequest"},
      {3, shortcutMerchantSIMcardBalance, "shortcutMerchantSIMcardBalance"},
      {4, shortcutMerchantSIMcardRecharge, "shortcutMerchantSIMcardRecharge"},
      {5, shortcutSupervisorLogon, "shortcutSupervisorLogon"},
      {6, shortcutChangeConnectionType, "shortcutChangeConnectionType"},
  };
  // The menu is shown only once, with no loop; after an entry runs, control goes back to the
  // caller.
  int choice = showMenu(SHORTCUT_MENU_COUNT, shortcutMenuItems, SHORTCUT_MENU_TITLE);
  if (const MenuEntry* e = findMenuEntry(kEntries, sizeof kEntries / sizeof kEntries[0], choice)) {
    const int result = e->run();
    TRACE("shortcutMenu[%d]::%s[%d]", choice, e->name, result);
    return result;
  }
  TRACE("shortcutMenu[%d]", choice);
  // A choice that matches no entry, including a cancel, is returned unchanged.
  return choice;
}
