// The manager's terminal identity: four values edited in turn on copies, and the configuration
// row saved only once all four are confirmed, so a cancel at any step leaves the row as it was.
#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "core/ui_message_ids.h"
#include "menus/manager_menu.h"
#include "menus/menu_entries.h"
#include "record/transaction_record.h"
#include "storage/database.h"
#include "trace/trace.h"
#include "ui/dialogs.h"
#include "ui/screen.h"

namespace {

constexpr int kLabelRow = 2;
constexpr int kInputRow = 4;
constexpr int kNoticeMs = 1500;
// The name is typed with letters by repeated presses; an empty entry keeps the stored name, which
// may be in a script the keypad cannot type.
constexpr int kNameMaxLength = 20;
constexpr int kTextSize = 32;

enum class Input { Digits, Name };

struct Field {
  int labelMessage;
  Input input;
  int minLength;
  int maxLength;
  char* stored;
  size_t storedSize;
};

// Shows the label and the current value, then edits value in place: true when confirmed.
bool edit(const Field& f, char* value) {
  sdkDispClearScreen();
  showTitle(UI_MSG_CONFIGURATION, 0);
  char label[MESSAGE_TEXT_SIZE] = {0};
  getUiMessage(f.labelMessage, label);
  if (f.input == Input::Name) {
    // A name is shown as stored: reversing it for the digits would mirror a Persian name.
    showLabelValue(label, f.stored, kLabelRow, 0);
    return getName(kInputRow, f.minLength, f.maxLength, DIALOG_TIMEOUT_MS, value) == 0;
  }
  char shown[2 * kTextSize + 1] = {0};
  char digits[kTextSize] = {0};
  std::snprintf(digits, sizeof digits, "%s", f.stored);
  localizeDigits(digits, shown);
  showLabelValue(label, shown, kLabelRow, 0);
  return getNumbers(kInputRow, f.minLength, f.maxLength, DIALOG_TIMEOUT_MS, value, 1) == 0;
}

}  // namespace

int managerMenuTerminalIdentity() {
  const Field fields[] = {
      {UI_MSG_MERCHANT, Input::Digits, 4, 15, config.MerchantNo, sizeof config.MerchantNo},
      {UI_MSG_TERMINAL, Input::Digits, 4, 8, config.TerminalNo, sizeof config.TerminalNo},
      {UI_MSG_MERCHANT_NAME, Input::Name, 0, kNameMaxLength, config.MerchantName, sizeof config.MerchantName},
      {UI_MSG_MERCHANT_PHONE, Input::Digits, 8, 10, config.MerchantPhone, sizeof config.MerchantPhone},
  };
  constexpr int kCount = sizeof fields / sizeof fields[0];
  char values[kCount][kTextSize] = {};
  for (int i = 0; i < kCount; ++i) {
    // The name is typed afresh; the numbers start from their stored digits.
    if (fields[i].input == Input::Digits) std::snprintf(values[i], kTextSize, "%.*s", fields[i].maxLength, fields[i].stored);
    if (!edit(fields[i], values[i])) {
      TRACE("managerMenuTerminalIdentity: step %d left, nothing saved", i + 1);
      menuNotice(UI_MSG_CANCELLED, kNoticeMs);
      return -1;
    }
  }
  const ConfigRecord before = config;
  for (int i = 0; i < kCount; ++i)
    if (values[i][0]) copyField(fields[i].stored, fields[i].storedSize, values[i], std::strlen(values[i]));
  int saved = updateConfig();
  if (saved != SDK_DB_OK) config = before;
  TRACE("managerMenuTerminalIdentity: MerchantNo[%s] TerminalNo[%s] MerchantPhone[%s] saved[%d]", config.MerchantNo,
        config.TerminalNo, config.MerchantPhone, saved);
  menuNotice(saved == SDK_DB_OK ? UI_MSG_SUCCESSFUL : UI_MSG_FAILED, kNoticeMs);
  return saved == SDK_DB_OK ? 0 : -1;
}
