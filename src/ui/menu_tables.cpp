// The menu tables: which messages each menu lists, in which order, with which values, and which
// setting shows or hides each item. initMenus fills them in the current language.
#include <sdk.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/text_field.h"
#include "core/messages.h"
#include "core/ui_message_ids.h"
#include "core/settings.h"
#include "ui/menu.h"
#include "trace/trace.h"


// Holds the menu tables and fills them from constant definitions. kMenus pairs each menu's item
// array with a list of value, message and show rule. initMenus copies every entry into its item in
// the current language and asks isShown for the visibility flag. The balance label is composed
// before the tables are filled, because the customer menu's balance item reads the composed
// message. The preset amounts of a mobile charge are filled apart by setPresetAmountItem, from six
// fixed amount texts and the currency word. Each call of initMenus rewrites every item, so a
// settings or language change shows only after it runs again.
MenuItem mainMenuItems[MAIN_MENU_COUNT];
MenuItem merchantMenuItems[MERCHANT_MENU_COUNT];
MenuItem merchantSimMenuItems[MERCHANT_SIM_MENU_COUNT];
MenuItem reportsMenuItems[REPORTS_MENU_COUNT];
MenuItem supervisorMenuItems[SUPERVISOR_MENU_COUNT];
MenuItem supportMenuItems[SUPPORT_MENU_COUNT];
MenuItem managerMenuItems[MANAGER_MENU_COUNT];
MenuItem shortcutMenuItems[SHORTCUT_MENU_COUNT];
MenuItem customerMenuItems[CUSTOMER_MENU_COUNT];
MenuItem mobileChargeMenuItems[MOBILE_CHARGE_MENU_COUNT];
MenuItem operatorMenuItems[OPERATOR_MENU_COUNT];
MenuItem subsidyMenuItems[SUBSIDY_MENU_COUNT];
MenuItem presetAmountItems[PRESET_AMOUNT_COUNT];

namespace {

// The HostConnectionType value under which the SIM registration item may be shown.
constexpr int kHostLinkGprs = 0;

// When an item is shown.
enum Shown {
  ALWAYS,
  NEVER,
  // Each rule from here on is decided by one or two settings switches in isShown.
  ROLL_REQUEST,
  SHARE_AT_ORIGIN,
  SIM_REGISTER_ON_GPRS,
  PURCHASE,
  PURCHASE_ID,
  SUBSIDY_PURCHASE,
  MOBILE_CHARGE,
  TOPUP_CHARGE,
  VOUCHER_CHARGE,
  BALANCE,
  BILL_PAYMENT,
};

// Returns 1 or 0 for a rule. A switch counts as on only when it equals exactly 1, so 2 or any
// other value hides the item. SIM registration needs both its switch and a host connection type of
// kHostLinkGprs. The mobile charge entry shows when either the top-up or the voucher switch is on.
// A value outside the enum falls through to 0.
int isShown(Shown rule) {
  auto on = [](int value) { return value == 1; };
  switch (rule) {
    case ALWAYS: return 1;
    case NEVER: return 0;
    case ROLL_REQUEST: return on(setting.SupportRollRequest);
    case SHARE_AT_ORIGIN: return on(setting.SupportShareAtOrigin);
    case SIM_REGISTER_ON_GPRS:
      return on(setting.SupportSimCardRegister) && setting.HostConnectionType == kHostLinkGprs;
    case PURCHASE: return on(setting.SupportPurchase);
    case PURCHASE_ID: return on(setting.SupportPurchaseId);
    case SUBSIDY_PURCHASE: return on(setting.SupportSubsidyPurchase);
    case MOBILE_CHARGE: return on(setting.SupportTopupCharge) || on(setting.SupportVoucherCharge);
    case TOPUP_CHARGE: return on(setting.SupportTopupCharge);
    case VOUCHER_CHARGE: return on(setting.SupportVoucherCharge);
    case BALANCE: return on(setting.SupportBalance);
    case BILL_PAYMENT: return on(setting.SupportBillPayment);
  }
  return 0;
}

// One row of a menu definition: the value returned when the item is chosen, the UI message shown,
// and its show rule.
struct ItemDef {
  int value;
  int message;
  Shown shown;
};

// Pairs an item array with its definitions. count is taken from the item array, so each definition
// list must hold at least that many entries.
struct MenuDef {
  MenuItem* items;
  int count;
  const ItemDef* defs;
};

const ItemDef kMain[] = {{1, 39, ALWAYS}, {2, 40, ALWAYS}, {3, 41, ALWAYS}, {4, 42, ALWAYS}, {5, 49, ALWAYS}};
const ItemDef kMerchant[] = {{1, 90, ALWAYS}, {2, 94, ALWAYS},  {3, 95, ALWAYS},  {4, 44, ROLL_REQUEST},
                             {5, 200, NEVER}, {6, 327, ALWAYS}, {7, 118, ALWAYS}, {8, 96, ALWAYS}};
const ItemDef kMerchantSim[] = {{1, 45, ALWAYS}, {2, 46, ALWAYS}};
const ItemDef kReports[] = {{1, 105, ALWAYS}, {2, 106, ALWAYS}, {3, 155, ALWAYS}, {4, 108, ALWAYS}, {5, 109, ALWAYS}};
const ItemDef kSupervisor[] = {{1, 65, ALWAYS}, {2, 66, ALWAYS}, {3, 127, ALWAYS},
                               {4, 68, SHARE_AT_ORIGIN}, {5, 69, NEVER}, {6, 201, ALWAYS}};
const ItemDef kSupport[] = {{1, 53, ALWAYS}, {2, 54, ALWAYS}, {3, 87, ALWAYS},   {4, 321, SIM_REGISTER_ON_GPRS},
                            {5, 56, ALWAYS}, {6, 57, ALWAYS}, {7, 279, NEVER}, {8, 202, ALWAYS}};
const ItemDef kManager[] = {{1, 71, ALWAYS}, {2, 181, ALWAYS}, {3, 182, ALWAYS}, {4, 183, ALWAYS}, {5, 202, ALWAYS}};
const ItemDef kShortcut[] = {{1, 43, ALWAYS}, {2, 44, ROLL_REQUEST}, {3, 45, NEVER},
                             {4, 46, NEVER},  {5, 65, ALWAYS},       {6, 48, ALWAYS}};
// Item 5 shows the composed balance label instead of a fixed message.
const ItemDef kCustomer[] = {{1, 3, PURCHASE},        {2, 37, PURCHASE_ID},
                             {3, 334, SUBSIDY_PURCHASE}, {4, 35, MOBILE_CHARGE},
                             {5, UI_MESSAGE_COMPOSED, BALANCE}, {6, 34, BILL_PAYMENT}};
const ItemDef kMobileCharge[] = {{1, 74, TOPUP_CHARGE}, {2, 78, VOUCHER_CHARGE}};
const ItemDef kOperators[] = {{1, 75, ALWAYS}, {2, 76, ALWAYS}, {3, 77, ALWAYS}};
const ItemDef kSubsidy[] = {{1, 335, ALWAYS}, {2, 336, ALWAYS}};

// Takes the element count by sizeof, which works only because each items name is an array, not a
// pointer.
#define MENU(items, defs) {items, static_cast<int>(sizeof items / sizeof items[0]), defs}
const MenuDef kMenus[] = {
    MENU(mainMenuItems, kMain),           MENU(merchantMenuItems, kMerchant),
    MENU(merchantSimMenuItems, kMerchantSim), MENU(reportsMenuItems, kReports),
    MENU(supervisorMenuItems, kSupervisor), MENU(supportMenuItems, kSupport),
    MENU(managerMenuItems, kManager),     MENU(shortcutMenuItems, kShortcut),
    MENU(customerMenuItems, kCustomer),   MENU(mobileChargeMenuItems, kMobileCharge),
    MENU(operatorMenuItems, kOperators),  MENU(subsidyMenuItems, kSubsidy),
};
#undef MENU

// Fixed, already grouped texts for positions 1 to 6; they are only localized, never reformatted.
const char* const kPresetAmounts[PRESET_AMOUNT_COUNT] = {"10,000", "20,000", "50,000", "100,000", "200,000", "500,000"};

// Reads a message in the given language instead of the current one, so both halves of the composed
// label can be built in one pass.
std::string message(int number, int language) {
  char text[MESSAGE_TEXT_SIZE];
  getUiMessageIn(number, language, text);
  return text;
}

// The balance item: "Balance - Fee 1,500 Rial". The half of the current language carries its
// digits as that language shows them; initMenus runs again after a language change.
void composeBalanceLabel() {
  char fee[AMOUNT_TEXT_SIZE];
  formatAmountWithSeparators(setting.BalanceWage, fee);
  char shownFee[2 * AMOUNT_TEXT_SIZE];
  localizeDigits(fee, shownFee);
  std::string halves[2];
  // halves has two slots indexed by the language constants, so both constants must lie in 0..1.
  for (int language : {LANGUAGE_PERSIAN, LANGUAGE_ENGLISH}) {
    const char* digits = language == currentLanguage() ? shownFee : fee;
    halves[language] = message(UI_MSG_BALANCE_INQUIRY, language) + " - " + message(UI_MSG_FEE, language) + " " + digits + " " + message(UI_MSG_RIAL, language);
  }
  setComposedMessage(halves[LANGUAGE_PERSIAN].c_str(), halves[LANGUAGE_ENGLISH].c_str());
}

}  // namespace

// A null item is ignored; the text is copied through copyTextField with the item's 128-byte size.
void setMenuItemText(int value, const char* text, int visible, MenuItem* item) {
  if (!item) return;
  item->value = value;
  item->visible = visible;
  copyTextField(item->text, MENU_TEXT_SIZE, text);
}

void setMenuItem(int value, int messageNumber, int visible, MenuItem* item) {
  char text[MESSAGE_TEXT_SIZE];
  getUiMessage(messageNumber, text);
  setMenuItemText(value, text, visible, item);
}

// Positions outside 1..6 change nothing. Position 3, for example, writes "50,000" in the current
// language's digits, a space and the currency word into presetAmountItems[2].
void setPresetAmountItem(int position, int value, int visible) {
  if (position < 1 || position > PRESET_AMOUNT_COUNT) return;
  const char* amount = kPresetAmounts[position - 1];
  char shown[2 * 16];
  localizeDigits(amount, shown);
  char currency[MESSAGE_TEXT_SIZE];
  getUiMessage(UI_MSG_RIAL, currency);
  std::string text = std::string(shown) + " " + currency;
  setMenuItemText(value, text.c_str(), visible, &presetAmountItems[position - 1]);
}

void initMenus() {
  // Runs first because the loop below fills the customer balance item from the composed message.
  composeBalanceLabel();
  for (const MenuDef& menu : kMenus) {
    for (int i = 0; i < menu.count; ++i) {
      const ItemDef& def = menu.defs[i];
      setMenuItem(def.value, def.message, isShown(def.shown), &menu.items[i]);
    }
  }
  // 10,000 is never offered; the charge step enables the amounts of the chosen operator.
  for (int position = 1; position <= PRESET_AMOUNT_COUNT; ++position)
    setPresetAmountItem(position, position, position >= 2 && position <= 5 ? 1 : 0);
  TRACE("menus built in language[%d]", currentLanguage());
}
