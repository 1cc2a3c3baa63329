// The supervisor's parameter download: confirmation, one exchange with the management server, and
// the parameter file it left applied, deleted and followed by a reboot. Start-up applies a file
// left by an interrupted run the same way.
#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "tms/tms.h"
#include "trace/trace.h"
#include "ui/screen.h"

namespace {

constexpr int kConfirmWaitMs = 10000;
constexpr int kOutcomeShownMs = 5000;
constexpr int kRebootPauseMs = 2000;
constexpr int kExchangeKind = 3;
constexpr int kFontSize = 24;
constexpr int kColourBlack = 0;
constexpr int kColourWhite = 1;
constexpr const char* kAppliedSuffix = ".applied";
constexpr const char* kUnreadableSuffix = ".unreadable";

int bcd(unsigned char b) { return (b >> 4) * 10 + (b & 0x0F); }

void paramFilePath(char (&path)[128]) {
  sdkSysGetCurAppDir(path);
  std::strncat(path, TMS_PARAM_FILE_NAME, sizeof path - std::strlen(path) - 1);
}

// Moves the parameter file to path + suffix (over an earlier one of that name). True when moved.
bool setAside(const char* path, const char* suffix) {
  char command[300];
  std::snprintf(command, sizeof command, "mv %s %s%s", path, path, suffix);
  int status = -1;
  return sdkSysCmd(command, &status) == SDK_OK;
}

// What went wrong, or that nothing new came: the message, the SDK's words under it, until a key.
void showOutcome(int message, const char* sdkWords) {
  sdkDispClearScreen();
  showTitle(UI_MSG_TMS_CONNECT, 0);
  showMessageRow(message, 2, SDK_DISP_CENTER, 0);
  if (sdkWords && sdkWords[0]) showTextRow(sdkWords, 3, SDK_DISP_CENTER, 0);
  waitForKey(kOutcomeShownMs);
}

}  // namespace

int tmsCircle(char* message) {
  unsigned char now[6] = {0};
  sdkGetRtc(now);
  char when[sizeof setting.TmsLastConnectionTime];
  std::snprintf(when, sizeof when, "20%02d/%02d/%02d-%02d:%02d:%02d", bcd(now[0]), bcd(now[1]), bcd(now[2]),
                bcd(now[3]), bcd(now[4]), bcd(now[5]));
  std::memcpy(setting.TmsLastConnectionTime, when, sizeof when);
  updateSettingKeyValue("MISC", "TmsLastConnectionTime", when);

  char local[SDK_TMS_MESSAGE_SIZE] = {0};
  char* words = message ? message : local;
  words[0] = '\0';
  int kind = kExchangeKind;
  int result = sdkSysTravelManage(0, &kind, 1, words);
  TRACE("\r\n>>>>>>>>>>>>>>> shortcutSupervisorTMSconnect::sdkSysTravelManage[%d][%s]\r\n\r\n", result, words);
  return result;
}

bool retireTmsParamFile(const char* path) {
  int removed = sdkDelFile(path);
  TRACE("\r\n\r\n ********* remove(%s) ==> [%d]", path, removed);
  if (removed == SDK_OK) return true;
  bool aside = setAside(path, kAppliedSuffix);
  TRACE("parameter file [%s] not deleted; %s", path, aside ? "set aside as applied" : "cannot be set aside either");
  return aside;
}

int applyTmsParamFile(bool rebootWhenEmpty) {
  char path[128];
  paramFilePath(path);
  if (!sdkAccessFile(path)) {
    TRACE("no parameter file [%s]", path);
    return TMS_FILE_NONE;
  }
  showTitleText("TMS", 0);
  showTextRow("Extract TMS parameters ... ", 2, SDK_DISP_CENTER, 0);
  unsigned char data[TMS_PARAM_FILE_MAX_BYTES];
  int length = sizeof data;
  if (sdkReadFile(path, data, 0, &length) != SDK_FILE_OK) {
    // Nothing applied and nothing lost: the file stays for support to look at, out of the way of
    // the next start.
    bool aside = setAside(path, kUnreadableSuffix);
    TRACE("parameter file [%s] cannot be read; not applied, %s", path,
          aside ? "kept aside as unreadable" : "left where it is");
    return TMS_FILE_UNREADABLE;
  }
  TRACE("File [%s] ==> [%d bytes]", path, length);
  if (length > 0) {
    int parsed = ParseTmsParam(data, length);
    TRACE("ParseTmsParam[%d]", parsed);
  }
  if (!retireTmsParamFile(path)) {
    TRACE("parameter file [%s] stays; no reboot, which would apply it again", path);
    return TMS_FILE_STUCK;
  }
  if (length <= 0 && !rebootWhenEmpty) return TMS_FILE_EMPTY;
  showMessageRow(UI_MSG_RESTARTING, 2, SDK_DISP_CENTER, 0);
  sdkmSleep(kRebootPauseMs);
  sdkSysCmd("reboot", nullptr);
  return TMS_FILE_EMPTY;   // reached only where a reboot returns (tests)
}

int shortcutSupervisorTMSconnect() {
  sdkDispClearScreen();
  showTitle(UI_MSG_TMS_CONNECT, 0);
  drawKeyHintBar(KEY_HINT_DOWNLOAD_CANCEL);
  showMessageRow(UI_MSG_TMS_CONFIRM, 2, SDK_DISP_CENTER, 0);
  int result = waitForKey(kConfirmWaitMs);
  if (result == SDK_KEY_ENTER) {
    sdkDispClearScreen();
    showTitle(UI_MSG_TMS_CONNECT, 0);
    showMessageRow(UI_MSG_TMS_RECEIVING, 2, SDK_DISP_CENTER, 0);
    char words[SDK_TMS_MESSAGE_SIZE] = {0};
    result = tmsCircle(words);
    char path[128];
    paramFilePath(path);
    if (result != SDK_OK) showOutcome(UI_MSG_TMS_FAILED, words);
    else if (!sdkAccessFile(path)) showOutcome(UI_MSG_TMS_NO_PARAMETERS, words);
  }
  sdkDispSetFontSize(kFontSize);
  sdkDispSetFontColor(sdkSysGetColorValue(kColourBlack));
  sdkDispSetBackColor(sdkSysGetColorValue(kColourWhite));
  sdkDispClearScreen();
  showTitle(UI_MSG_TERMINAL_SETUP, 0);
  showMessageRow(UI_MSG_CHECKING_PARAMETERS, 3, SDK_DISP_CENTER, 0);
  applyTmsParamFile(true);
  return result;
}
