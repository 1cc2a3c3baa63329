// The merchant menu: the reports and the information tickets work; the other entries come with
// the services they open and meanwhile say so on the screen.
#include "menus/merchant_menu.h"

#include <sdk.h>

#include "core/ui_message_ids.h"
#include "menus/menu_entries.h"
#include "print/reports.h"
#include "security/passwords.h"
#include "trace/trace.h"
#include "ui/menu.h"

namespace {

constexpr int kNoticeMs = 1500;
constexpr int kPosInfoTitle = 118;
constexpr int kSoftwareTicket = 119;
constexpr int kHardwareTicket = 120;

int notAvailableYet() {
  menuNotice(UI_MSG_NOT_AVAILABLE, kNoticeMs);
  return -1;
}

struct Entry {
  int value;
  int (*run)();
  const char* name;
};

const Entry kEntries[] = {
    {1, notAvailableYet, "merchantSendSettlementReverse"},
    {2, notAvailableYet, "merchantChangeLanguage"},
    {3, merchantReports, "merchantReports"},
    {4, notAvailableYet, "shortcutMerchantRollRequest"},
    {5, notAvailableYet, "merchantSIMcard"},
    {6, notAvailableYet, "merchantTimeouts"},
    {7, merchantPOSinfo, "merchantPOSinfo"},
    {8, notAvailableYet, "merchantChangePass"},
};

}  // namespace

int merchantPOSinfo() {
  MenuItem items[2];
  setMenuItem(1, kSoftwareTicket, 1, &items[0]);
  setMenuItem(2, kHardwareTicket, 1, &items[1]);
  const int choice = showMenu(2, items, kPosInfoTitle);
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
    for (const Entry& e : kEntries) {
      if (e.value != choice) continue;
      const int result = e.run();
      TRACE("merchant entry %d %s[%d]", choice, e.name, result);
    }
  }
}
