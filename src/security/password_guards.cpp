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

constexpr int kRefusedShownMs = 3000;

// The lock and the failure count, in one save.
int writeSupportKeys(const char* lock, int failures) {
  char count[16];
  std::snprintf(count, sizeof count, "%d", failures);
  const IniKeyValue keys[] = {{"MISC", "SupportUserLock", lock}, {"MISC", "SupportUserFailedTimes", count}};
  const int result = setSettingKeys(keys);
  if (result < 0) TRACE("support guard: writing lock [%s] and count [%d] failed [%d]", lock, failures, result);
  return result;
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
  // The attempt is counted before it is judged, in one save with the lock it would bring (an
  // expired or unreadable lock is cleared with it): an attempt whose count cannot be stored is
  // refused, so that a failing storage never grants unlimited tries.
  const int failures = setting.SupportUserFailedTimes;
  const bool locksOnFailure = failures >= SUPPORT_MAX_FAILURES;
  char lock[CALENDAR_TEXT_SIZE] = "0";
  if (locksOnFailure) getNextSystemDateTime(0, 0, 0, 1, 0, 0, lock);
  if (writeSupportKeys(lock, locksOnFailure ? failures : failures + 1) < 0) {
    TRACE("support guard: the attempt cannot be counted; refused");
    sdkDispClearScreen();
    showTitle(UI_MSG_SUPPORT_PASSWORD, 0);
    showMessageRow(UI_MSG_FAILED, 2, SDK_DISP_CENTER, kRefusedShownMs);
    return -1;
  }

  int result = checkPassword(UI_MSG_SUPPORT_PASSWORD, SUPPORT_PASSWORD, 4);
  TRACE("---------------------------------------- checkSupportPassword [%d]", result);
  if (result == PASSWORD_WRONG) {
    // Counted already; every further wrong password while the count stands renews the lock.
    if (locksOnFailure) TRACE("support menu locked until [%s]", lock);
  } else if (result == 0) {
    writeSupportKeys("0", 0);
  } else {
    // Given up at the prompt: no failed attempt, the count goes back to what it was.
    writeSupportKeys("0", failures);
  }
  readSettingFile();
  return result;
}
