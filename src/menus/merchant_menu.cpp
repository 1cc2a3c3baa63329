// The merchant menu behind the merchant password: its table of entries and the short entries that
// need no file of their own (the language, the SIM-card list, the information tickets).
#include "menus/merchant_menu.h"

#include <sdk.h>

#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "menus/menu_entries.h"
#include "menus/shortcut_menu.h"
#include "print/print.h"
#include "print/reports.h"
#include "security/passwords.h"
#include "trace/trace.h"
#include "transaction/recovery.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {

constexpr int kNoticeMs = 1500;

const MenuEntry kEntries[] = {
    {1, merchantSendSettlementReverse, "merchantSendSettlementReverse"},
    {2, merchantChangeLanguage, "merchantChangeLanguage"},
    {3, merchantReports, "merchantReports"},
    {4, shortcutMerchantRollRequest, "shortcutMerchantRollRequest"},
    {5, merchantSIMcard, "merchantSIMcard"},
    {6, merchantTimeouts, "merchantTimeouts"},
    {7, merchantPOSinfo, "merchantPOSinfo"},
    {8, merchantChangePass, "merchantChangePass"},
};

}  // namespace

int merchantChangeLanguage() {
  static const int kLanguages[] = {UI_MSG_PERSIAN, UI_MSG_ENGLISH};
  const int choice = chooseMarked(UI_MSG_LANGUAGE, kLanguages, 2, currentLanguage());
  if (choice < 0) {
    menuNotice(UI_MSG_CANCELLED, kNoticeMs);
    return choice;
  }
  const int language = choice - 1 == LANGUAGE_ENGLISH ? LANGUAGE_ENGLISH : LANGUAGE_PERSIAN;
  const int written = updateSettingKeyValue("MISC", "Language", language == LANGUAGE_ENGLISH ? "1" : "0");
  if (written < 0) {
    // The file keeps the old language, so the screen and the printer keep it too.
    TRACE("merchantChangeLanguage: Language[%d] not written [%d]", language, written);
    menuNotice(UI_MSG_FAILED, kNoticeMs);
    return written;
  }
  setting.Language = language;
  // Every table and the four printer fonts follow the language.
  initMenus();
  printerInit(&setting);
  TRACE("merchantChangeLanguage: Language[%d]", language);
  menuNotice(UI_MSG_SUCCESSFUL, kNoticeMs);
  return 0;
}

int merchantSIMcard() {
  const int choice = showMenu(MERCHANT_SIM_MENU_COUNT, merchantSimMenuItems, MERCHANT_SIM_MENU_TITLE);
  if (choice == 1) return shortcutMerchantSIMcardBalance();
  if (choice == 2) return shortcutMerchantSIMcardRecharge();
  return choice;
}

int merchantPOSinfo() {
  static const int kTickets[] = {UI_MSG_SOFTWARE_INFORMATION, UI_MSG_HARDWARE_INFORMATION};
  MenuItem items[2];
  for (int i = 0; i < 2; ++i) setMenuItem(i + 1, kTickets[i], 1, &items[i]);
  const int choice = showMenu(2, items, UI_MSG_TERMINAL_INFORMATION);
  if (choice == 1) return printPosSoftwareInfoTicket();
  if (choice == 2) return printPosHardwareInfoTicket();
  menuNotice(UI_MSG_CANCELLED, kNoticeMs);
  return -1;
}

int merchantMenu() {
  const int guard = checkMerchantPassword();
  if (guard != 0) return guard;
  for (;;) {
    const int choice = showMenu(MERCHANT_MENU_COUNT, merchantMenuItems, MERCHANT_MENU_TITLE);
    if (choice < 0) return choice;
    runMenuEntry("merchant", kEntries, choice);
  }
}
