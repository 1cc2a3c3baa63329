/*
 * Shows the given reset items as a numbered list, asks for confirmation of the chosen one, then
 * writes all of its non-null keys into MISC of the setting file in a single save. The three item
 * tables are constants that callers pass in any subset. The settings are re-read from the file
 * after every save attempt.
 */
#include "menus/password_reset.h"

#include <sdk.h>

#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "menus/menu_entries.h"
#include "trace/trace.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {
// Bounds the stack array of menu items, so any count outside 1..6 returns -1 before anything is
// shown.
constexpr int kMaxItems = 6;
constexpr int kConfirmMs = 30000;
constexpr int kNoticeMs = 1500;
}  // namespace

const PasswordResetItem kMerchantPasswordReset = {
    UI_MSG_RESET_MERCHANT_PASSWORD, UI_MSG_RESET_MERCHANT_PASSWORD, {{"MerchantPass", "30716"}, {nullptr, nullptr}}};
const PasswordResetItem kSupervisorPasswordReset = {
    UI_MSG_RESET_SUPERVISOR_PASSWORD, UI_MSG_RESET_SUPERVISOR_PASSWORD, {{"SupervisorPass", "48263"}, {nullptr, nullptr}}};
const PasswordResetItem kSupportLockReset = {
    UI_MSG_RESET_SUPPORT_LOCK, UI_MSG_RESET_PASSWORDS, {{"SupportUserLock", "0"}, {"SupportUserFailedTimes", "0"}}};

int resetPasswords(int titleMessage, const PasswordResetItem* items, int count) {
  if (count < 1 || count > kMaxItems) return -1;
  MenuItem list[kMaxItems];
  for (int i = 0; i < count; ++i) setMenuItem(i + 1, items[i].labelMessage, 1, &list[i]);
  int choice = showMenu(count, list, titleMessage);
  if (choice < 1 || choice > count) {
    menuNotice(UI_MSG_CANCELLED, kNoticeMs);
    // A negative menu result (the list was left) is passed through; a choice of 0 or one above
    // count becomes -1.
    return choice < 0 ? choice : -1;
  }
  const PasswordResetItem& item = items[choice - 1];
  sdkDispClearScreen();
  showTitle(item.titleMessage, 0);
  drawKeyHintBar();
  showMessageRow(UI_MSG_CONFIRM_RESET, 2, SDK_DISP_CENTER, 0);
  if (waitForConfirm(kConfirmMs) != 0) {
    menuNotice(UI_MSG_CANCELLED, kNoticeMs);
    return -1;
  }
  // The item's keys in one save: a lock never lifted without its count, nor the other way round.
  IniKeyValue keys[sizeof item.keys / sizeof item.keys[0]];
  size_t keyCount = 0;
  // Null slots are skipped, so the merchant item writes one key and the support-lock item writes
  // two.
  for (const PasswordResetKey& k : item.keys)
    if (k.key) keys[keyCount++] = {"MISC", k.key, k.value};
  const int written = setIniKeys(FILE_SETTING, keys, keyCount);
  TRACE("resetPasswords: %zu keys reset [%d]", keyCount, written);
  // Only a negative save result counts as failure; any other value becomes 0.
  const int result = written < 0 ? -1 : 0;
  // Runs whatever the save's outcome, so memory always matches what the file now holds.
  readSettingFile();
  menuNotice(result == 0 ? UI_MSG_SUCCESSFUL : UI_MSG_FAILED, kNoticeMs);
  return result;
}
