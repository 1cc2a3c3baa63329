// Changing the merchant and the supervisor password: asked twice, written to setting.ini only when
// both entries agree.
#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "security/passwords.h"
#include "security/wipe.h"
#include "trace/trace.h"
#include "ui/dialogs.h"
#include "ui/screen.h"

namespace {

constexpr int kNoticeWaitMs = 1500;
constexpr int kPasswordRow = 4;

// Holds what differs between the merchant and the supervisor change. field and fieldSize point
// into the setting copy in memory, which is changed only after setting.ini accepted the new
// password.
struct PasswordKind {
  const char* key;       // MISC key of setting.ini
  char* field;           // its copy in setting
  size_t fieldSize;
  int title;
  bool intro;            // message 98 before the first prompt
  bool retitleOnError;   // a failure clears the screen and shows title 96 first
  const char* name;
};

// With retitleOnError the failure is shown on a cleared screen under the generic change-password
// title. Otherwise it replaces row 2 under the title already shown. Either way it stays for 1.5 s.
void showFailure(const PasswordKind& kind, int message) {
  if (kind.retitleOnError) {
    sdkDispClearScreen();
    showTitle(UI_MSG_CHANGE_PASSWORD, 0);
  }
  showMessageRow(message, 2, SDK_DISP_CENTER, kNoticeWaitMs);
}

// Two entries are asked for, and the flow has one exit, so both buffers are wiped on every path.
// The results are -3 (first entry given up), -4 (second entry given up), -5 (the entries differ),
// or whatever writing the file returned.
int changePassword(const PasswordKind& kind) {
  char first[PASSWORD_MAX_LENGTH + 1] = {0};
  char second[PASSWORD_MAX_LENGTH + 1] = {0};
  int length = 0;
  int result;

  sdkDispClearScreen();
  showTitle(kind.title, 0);
  if (kind.intro) showMessageRow(UI_MSG_PASSWORD_CHANGE_INTRO, 1, SDK_DISP_CENTER, 0);
  showMessageRow(UI_MSG_NEW_PASSWORD, 2, SDK_DISP_CENTER, 0);
  // Any getPass result other than 1, whether cancel or time-out, ends the change before anything
  // is written.
  if (getPass(kPasswordRow, PASSWORD_MIN_LENGTH, PASSWORD_MAX_LENGTH, DIALOG_TIMEOUT_MS, first, &length) != 1) {
    showFailure(kind, UI_MSG_CANCELLED);
    result = -3;
  } else {
    clearRows();
    showMessageRow(UI_MSG_REPEAT_PASSWORD, 2, SDK_DISP_CENTER, 0);
    if (getPass(kPasswordRow, PASSWORD_MIN_LENGTH, PASSWORD_MAX_LENGTH, DIALOG_TIMEOUT_MS, second, &length) != 1) {
      showFailure(kind, UI_MSG_PASSWORD_NOT_CONFIRMED);
      result = -4;
    } else {
      TRACE("newPass[%s] ============ newPassRe[%s]", "****", "****");
      // The entries are compared exactly as typed. Trimming is applied only later, to the
      // in-memory copy.
      if (std::strcmp(first, second) != 0) {
        showFailure(kind, UI_MSG_WRONG_PASSWORD);
        result = -5;
      } else {
        TRACE("Update %s Password ...\r\n", kind.name);
        // setting.ini receives the first entry untrimmed. A positive result means the key was
        // written.
        result = replaceIniKeyValue(FILE_SETTING, "MISC", kind.key, first);
        if (result > 0) {
          trimPassword(first);
          // snprintf cuts the trimmed password to fieldSize - 1 characters and always terminates
          // it.
          std::snprintf(kind.field, kind.fieldSize, "%s", first);
          clearRows();
          showMessageRow(UI_MSG_SUCCESSFUL, 2, SDK_DISP_CENTER, kNoticeWaitMs);
        } else {
          // Not on file means not changed: the old password is the one a restart brings back.
          if (result == 0) result = SDK_ERR;
          TRACE("%s password not written [%d]; the old one stays", kind.name, result);
          showFailure(kind, UI_MSG_FAILED);
        }
      }
    }
  }
  security::wipe(first, sizeof first);
  security::wipe(second, sizeof second);
  return result;
}

}  // namespace

// The merchant change shows the intro message. Its failures keep the merchant title on screen.
int merchantChangePass() {
  const PasswordKind kind{"MerchantPass", setting.MerchantPass, sizeof setting.MerchantPass, UI_MSG_CHANGE_PASSWORD, true,
                          false, "Merchant"};
  int result = changePassword(kind);
  TRACE("+++++ merchantChangePass[%d] +++++", result);
  return result;
}

// The supervisor change has no intro. Its failures clear the screen and show the generic
// change-password title instead of the supervisor one.
int supervisorMenuChangePass() {
  const PasswordKind kind{"SupervisorPass", setting.SupervisorPass, sizeof setting.SupervisorPass,
                          UI_MSG_CHANGE_SUPERVISOR_PASSWORD, false, true, "Supervisor"};
  int result = changePassword(kind);
  TRACE("+++++ supervisorMenuChangePass[%d] +++++", result);
  return result;
}
