// The guards in front of the four staff menus. The support guard keeps its count of wrong
// passwords and its lock in setting.ini, so that a restart does not reopen a locked menu.
#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "calendar/calendar.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "security/passwords.h"
#include "security/wipe.h"
#include "trace/trace.h"
#include "ui/screen.h"

namespace {

constexpr int kLockShownMs = 10000;

int checkSettingPassword(int title, const char* stored) {
  char expected[sizeof setting.MerchantPass];
  std::snprintf(expected, sizeof expected, "%s", stored);
  trimPassword(expected);
  int result = checkPassword(title, expected, static_cast<int>(std::strlen(expected)));
  security::wipe(expected, sizeof expected);
  return result;
}

void writeSupportKey(const char* key, const char* value) {
  int result = updateSettingKeyValue("MISC", key, value);
  if (result < 0) TRACE("support guard: writing %s failed [%d]", key, result);
}

// The lock's time of day, hh:mm:ss, for ten seconds.
void showLock(const char* lock) {
  sdkDispClearScreen();
  showTitle(UI_MSG_SUPPORT_PASSWORD, 0);
  showMessageRow(UI_MSG_SUPPORT_LOCKED_UNTIL, 2, SDK_DISP_CENTER, 0);
  char shown[16];
  std::snprintf(shown, sizeof shown, "%.2s:%.2s:%.2s", lock + 6, lock + 8, lock + 10);
  showTextRow(shown, 4, SDK_DISP_CENTER, kLockShownMs);
}

}  // namespace

bool supportLockActive(const char* lock, const char* now) {
  if (!lock || !now || std::strlen(lock) != SUPPORT_LOCK_TEXT_LENGTH) return false;
  return std::strncmp(lock, now, SUPPORT_LOCK_TEXT_LENGTH) > 0;
}

int checkMerchantPassword() { return checkSettingPassword(UI_MSG_MERCHANT_PASSWORD, setting.MerchantPass); }

int checkSupervisorPassword() { return checkSettingPassword(UI_MSG_SUPERVISOR_PASSWORD, setting.SupervisorPass); }

int checkManagerPassword() {
  char expected[MANAGER_PASSWORD_SIZE] = {0};
  getManagerPassTELM(setting.SerialNo, expected);
  int result = checkPassword(UI_MSG_MANAGER_PASSWORD, expected, static_cast<int>(std::strlen(expected)));
  security::wipe(expected, sizeof expected);
  TRACE("---------------------------------------- checkManagerPassword [%d]", result);
  return result;
}

int checkSupportPassword() {
  readSettingFile();
  char now[CALENDAR_TEXT_SIZE] = {0};
  getSystemDateTimeEx(now);
  if (supportLockActive(setting.SupportUserLock, now)) {
    TRACE("support menu locked until [%s], now [%s]", setting.SupportUserLock, now);
    showLock(setting.SupportUserLock);
    return -1;
  }
  // An expired (or unreadable) lock is cleared before the attempt.
  std::snprintf(setting.SupportUserLock, sizeof setting.SupportUserLock, "0");
  writeSupportKey("SupportUserLock", "0");

  int result = checkPassword(UI_MSG_SUPPORT_PASSWORD, SUPPORT_PASSWORD, 4);
  TRACE("---------------------------------------- checkSupportPassword [%d]", result);
  if (result == PASSWORD_WRONG) {
    if (setting.SupportUserFailedTimes < SUPPORT_MAX_FAILURES) {
      ++setting.SupportUserFailedTimes;
      char count[16];
      std::snprintf(count, sizeof count, "%d", setting.SupportUserFailedTimes);
      writeSupportKey("SupportUserFailedTimes", count);
    } else {
      // The count stays: every further wrong password while it stands renews the lock.
      char lock[CALENDAR_TEXT_SIZE] = {0};
      getNextSystemDateTime(0, 0, 0, 1, 0, 0, lock);
      std::snprintf(setting.SupportUserLock, sizeof setting.SupportUserLock, "%s", lock);
      writeSupportKey("SupportUserLock", lock);
      TRACE("support menu locked until [%s]", lock);
    }
  } else if (result == 0) {
    setting.SupportUserFailedTimes = 0;
    writeSupportKey("SupportUserLock", "0");
    writeSupportKey("SupportUserFailedTimes", "0");
    readSettingFile();
  }
  return result;
}
