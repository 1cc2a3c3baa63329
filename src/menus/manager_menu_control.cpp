// The manager's service switches: ten on/off steps, each written as soon as it is chosen (a
// cancelled step keeps its key and the next is still offered), then the menus rebuilt and the
// switches shown on two summary screens.
#include <sdk.h>

#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "menus/manager_menu.h"
#include "menus/menu_entries.h"
#include "trace/trace.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {

constexpr int kSummaryMs = 10000;
constexpr int kFirstScreenRows = 6;
constexpr int kFailedNoticeMs = 1500;

struct ServiceSwitch {
  int titleMessage;
  const char* key;
  int Setting::*value;
};

const ServiceSwitch kSwitches[] = {
    {UI_MSG_SWITCH_PURCHASE, "SupportPurchase", &Setting::SupportPurchase},
    {UI_MSG_SWITCH_PURCHASE_ID, "SupportPurchaseId", &Setting::SupportPurchaseId},
    {UI_MSG_SWITCH_SUBSIDY_PURCHASE, "SupportSubsidyPurchase", &Setting::SupportSubsidyPurchase},
    {UI_MSG_SWITCH_BALANCE, "SupportBalance", &Setting::SupportBalance},
    {UI_MSG_SWITCH_TOPUP, "SupportTopupCharge", &Setting::SupportTopupCharge},
    {UI_MSG_SWITCH_VOUCHER, "SupportVoucherCharge", &Setting::SupportVoucherCharge},
    {UI_MSG_SWITCH_BILL_PAYMENT, "SupportBillPayment", &Setting::SupportBillPayment},
    {UI_MSG_ROLL_REQUEST, "SupportRollRequest", &Setting::SupportRollRequest},
    {UI_MSG_SWITCH_SIM_REGISTRATION, "SupportSimCardRegister", &Setting::SupportSimCardRegister},
    {UI_MSG_SWITCH_SHARE_AT_ORIGIN, "SupportShareAtOrigin", &Setting::SupportShareAtOrigin},
};
constexpr int kSwitchCount = sizeof kSwitches / sizeof kSwitches[0];

// One summary screen: a row per switch, every second row on a band; the last row waits.
void showSummary(int first, int last) {
  sdkDispClearScreen();
  showTitle(UI_MSG_MENU_CONTROL, 0);
  for (int i = first; i < last; ++i) {
    const int row = i - first + 1;
    const int state = setting.*kSwitches[i].value ? UI_MSG_ON : UI_MSG_OFF;
    const int wait = i == last - 1 ? kSummaryMs : 0;
    if (row % 2 == 0) showColouredLabelValueRow(kSwitches[i].titleMessage, state, row, COLOR_MENU_CURSOR, wait);
    else showLabelValueRow(kSwitches[i].titleMessage, state, row, wait);
  }
}

}  // namespace

int managerMenuMenuControlSteps() {
  int written = 0;
  for (const ServiceSwitch& s : kSwitches) {
    const int state = chooseOnOff(s.titleMessage, setting.*s.value != 0);
    if (state < 0) {
      TRACE("menu control %s: left as %d", s.key, setting.*s.value);
      continue;
    }
    int result = updateSettingKeyValue("MenuControl", s.key, state ? "1" : "0");
    TRACE("menu control %s: %d written [%d]", s.key, state, result);
    if (result < 0) {
      // The switch keeps its state on file and in memory; the manager is told before the next.
      menuNotice(UI_MSG_FAILED, kFailedNoticeMs);
      continue;
    }
    setting.*s.value = state;
    ++written;
  }
  initMenus();
  showSummary(0, kFirstScreenRows);
  showSummary(kFirstScreenRows, kSwitchCount);
  return written;
}
