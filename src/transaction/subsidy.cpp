// The subsidised bread purchase.
#include "transaction/subsidy.h"

#include <sdk.h>

#include <string>

#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "ui/dialogs.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "trace/trace.h"

namespace {

constexpr int kSubsidyTitle = SUBSIDY_MENU_TITLE;
constexpr int kBreadEntry = 2;
constexpr int kMessageMs = 1500;
constexpr int kCountWaitMs = 45000;
constexpr int kInputRow = 4;
constexpr int kBread = 1;


}  // namespace

// The currency word is fetched in the label's language. In Persian the price is grouped by
// formatAmountWithSeparators and then passed through localizeDigits, which is given twice the
// bytes of the grouped text.
std::string subsidyBreadLabel(const SubsidyItem& item, int language) {
  char currency[MESSAGE_TEXT_SIZE];
  getUiMessageIn(UI_MSG_RIAL, language, currency);
  if (language == LANGUAGE_ENGLISH) return std::string(item.sbNameEn) + " - " + " " + currency;
  char price[AMOUNT_TEXT_SIZE];
  formatAmountWithSeparators(item.price, price);
  char shown[2 * AMOUNT_TEXT_SIZE];
  localizeDigits(price, shown);
  return std::string(item.sbNameFa) + " - " + shown + " " + currency;
}

int subsidyBreadPurchaseCount(const char* label, char* count) {
  showTitle(UI_MSG_BREAD, 0);
  showTextRow(label, 1, SDK_DISP_CENTER, 0);
  // The count is typed in size 32. Size 24 is set back afterwards whatever the result.
  sdkDispSetFontSize(32);
  int r;
  // count is emptied before each prompt, so a repeated prompt starts blank. The prompt repeats
  // while the editor answers -2, and any other non-zero result becomes -1.
  do {
    count[0] = '\0';
    r = getNumbers(kInputRow, 1, SUBSIDY_COUNT_MAX_DIGITS, kCountWaitMs, count, 0);
  } while (r == -2);
  sdkDispSetFontSize(24);
  TRACE("subsidyBreadPurchaseCount::count[%s] result[%d]", count, r);
  return r == 0 ? 0 : -1;
}

int subsidyBreadPurchase() {
  readSubsidies();
  MenuItem items[SUBSIDY_COUNT];
  // rows maps each menu position to its index in subsidyItems, because only entries of type kBread
  // get a row. With bread at entries 0 and 3, menu row 2 stands for item 3.
  int rows[SUBSIDY_COUNT];
  int shown = 0;
  for (int i = 0; i < SUBSIDY_COUNT; ++i) {
    if (subsidyItems[i].subsidyType != kBread) continue;
    rows[shown] = i;
    setMenuItemText(shown + 1, subsidyBreadLabel(subsidyItems[i], currentLanguage()).c_str(), 1, &items[shown]);
    ++shown;
  }
  int choice = showMenu(shown, items, UI_MSG_BREAD);
  TRACE("subsidyBreadPurchase::choice[%d] of %d", choice, shown);
  // Cancel, time-out and any result outside the shown rows show the cancel message for 1.5 s and
  // hand the menu's own result back.
  if (choice < 1 || choice > shown) {
    clearRows();
    showMessageRow(UI_MSG_CANCELLED, 2, SDK_DISP_CENTER, 0);
    sdkmSleep(kMessageMs);
    return choice;
  }
  char count[SUBSIDY_COUNT_MAX_DIGITS + 1];
  int r = subsidyBreadPurchaseCount(items[choice - 1].text, count);
  TRACE("subsidyBreadPurchase::item[%d] count result[%d]", rows[choice - 1], r);
  return r;
}

int customerPurchaseSubsidy() {
  int choice = showMenu(SUBSIDY_MENU_COUNT, subsidyMenuItems, kSubsidyTitle);
  TRACE("customerPurchaseSubsidy::choice[%d]", choice);
  // Only the bread entry runs a purchase. Any other positive choice yields 0, and a negative menu
  // result is passed up.
  if (choice == kBreadEntry) return subsidyBreadPurchase();
  return choice < 0 ? choice : 0;
}
