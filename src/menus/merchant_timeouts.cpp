// The merchant's two time-outs of the idle screen: minutes to standby and minutes to turn-off,
// each asked for under its current value and written to setting.ini at once.
#include <sdk.h>

#include <cstdio>
#include <cstdlib>

#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "menus/menu_entries.h"
#include "menus/merchant_menu.h"
#include "trace/trace.h"
#include "ui/dialogs.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {

constexpr int kCurrentRow = 1;
constexpr int kPromptRow = 3;
constexpr int kInputRow = 4;
constexpr int kDigitsSize = 12;
constexpr int kNoticeMs = 1500;

struct Timeout {
  int title;
  const char* key;   // MISC key of setting.ini
  int* value;        // its copy in setting
  int minDigits;
  int maxDigits;
};

// Row 1: "current: N minutes", the number with separators in the screen's digits.
void showCurrent(int minutes) {
  char amount[AMOUNT_TEXT_SIZE];
  char shown[2 * AMOUNT_TEXT_SIZE + 1];
  char label[MESSAGE_TEXT_SIZE];
  char unit[MESSAGE_TEXT_SIZE];
  char row[2 * MESSAGE_TEXT_SIZE + sizeof shown + 3];
  formatAmountWithSeparators(minutes, amount);
  localizeDigits(amount, shown);
  getUiMessage(UI_MSG_CURRENT_VALUE, label);
  getUiMessage(UI_MSG_MINUTES, unit);
  std::snprintf(row, sizeof row, "%s %s %s", label, shown, unit);
  showTextRow(row, kCurrentRow, SDK_DISP_CENTER, 0);
}

int editTimeout(const Timeout& t) {
  sdkDispClearScreen();
  showTitle(t.title, 0);
  showCurrent(*t.value);
  showMessageRow(UI_MSG_NEW_VALUE_MINUTES, kPromptRow, SDK_DISP_CENTER, 0);
  char digits[kDigitsSize] = {0};
  if (*t.value >= 0) std::snprintf(digits, sizeof digits, "%d", *t.value);
  if (getNumbers(kInputRow, t.minDigits, t.maxDigits, DIALOG_TIMEOUT_MS, digits, 0) != 0) {
    TRACE("%s: cancelled, stays %d", t.key, *t.value);
    return -1;
  }
  const int minutes = std::atoi(digits);
  char text[kDigitsSize];
  std::snprintf(text, sizeof text, "%d", minutes);
  const int written = updateSettingKeyValue("MISC", t.key, text);
  TRACE("%s[%d] written[%d]", t.key, minutes, written);
  if (written < 0) {
    // Not on file means not changed: the idle screen keeps the time-out a restart would read.
    menuNotice(UI_MSG_FAILED, kNoticeMs);
    return written;
  }
  *t.value = minutes;
  return 0;
}

}  // namespace

int merchantStandbyTimeout() {
  return editTimeout({UI_MSG_STANDBY_TIMEOUT, "StandbyTimeout", &setting.StandbyTimeout, 1, 2});
}

int merchantTurnoffTimeout() {
  return editTimeout({UI_MSG_TURNOFF_TIMEOUT, "TurnoffTimeout", &setting.TurnoffTimeout, 2, 3});
}

int merchantTimeouts() {
  static const int kItems[] = {UI_MSG_STANDBY_TIMEOUT, UI_MSG_TURNOFF_TIMEOUT};
  MenuItem items[2];
  for (int i = 0; i < 2; ++i) setMenuItem(i + 1, kItems[i], 1, &items[i]);
  const int choice = showMenu(2, items, UI_MSG_TIMEOUT_SETTINGS);
  if (choice == 1) return merchantStandbyTimeout();
  if (choice == 2) return merchantTurnoffTimeout();
  return choice;
}
