// The terminal-information screen of the idle CLEAR key: who the terminal is and what it runs, a
// second page with the SIM card, and the configuration ticket behind an access code.
#include <sdk.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "core/version.h"
#include "menus/menu_entries.h"
#include "menus/merchant_menu.h"
#include "print/reports.h"
#include "record/config_record.h"
#include "trace/trace.h"
#include "ui/dialogs.h"
#include "ui/screen.h"

namespace {

constexpr int kPageWaitMs = 20000;
constexpr int kNoticeMs = 1500;
constexpr int kRowCount = 6;
constexpr int kCodeMinDigits = 4;
constexpr int kCodeMaxDigits = 8;
constexpr const char* kConfigTicketCode = "61842095";
// The build date: eight digits after the first five characters of the version.
constexpr size_t kBuildDateAt = 5;
constexpr size_t kBuildDateDigits = 8;
constexpr size_t kHostDateTimeDigits = 14;

std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

std::string localized(const std::string& text) {
  std::vector<char> out(2 * text.size() + 1, '\0');
  localizeDigits(text.c_str(), out.data());
  return out.data();
}

// A Gregorian date (YYYYMMDD) or date-time (YYYYMMDDhhmmss) as shown in either language: the
// Solar Hijri date. Empty when it is not one the calendar converts.
std::string shownDate(const std::string& digits) {
  char text[CALENDAR_TEXT_SIZE] = "";
  return shamsiDateText(digits.c_str(), text) == 0 ? text : "";
}

std::string shownDateTime(const std::string& digits) {
  char text[CALENDAR_TEXT_SIZE] = "";
  return shamsiDateTimeText(digits.c_str(), text) == 0 ? text : "";
}

std::string buildDate() {
  const std::string version = appVersionId;
  return version.size() >= kBuildDateAt + kBuildDateDigits ? shownDate(version.substr(kBuildDateAt, kBuildDateDigits))
                                                           : "";
}

// The last management connection, its digits only; empty when it is not a whole date-time.
std::string lastTmsConnection() {
  std::string digits;
  for (char c : field(setting.TmsLastConnectionTime, sizeof setting.TmsLastConnectionTime))
    if (c >= '0' && c <= '9') digits += c;
  return digits.size() == kHostDateTimeDigits ? shownDateTime(digits) : "";
}

std::string uiText(int messageNumber) {
  char text[MESSAGE_TEXT_SIZE] = "";
  getUiMessage(messageNumber, text);
  return text;
}

int secondPage() {
  sdkDispClearScreen();
  drawKeyHintBar(KEY_HINT_PRINT_CANCEL);
  const int key = showMessageJustifiedNegativeEx(uiText(UI_MSG_SIM_CARD_ID).c_str(),
                                                 localized(field(setting.SimCardId, sizeof setting.SimCardId)).c_str(),
                                                 2, 0, kPageWaitMs);
  if (key != SDK_KEY_ENTER) return key;
  clearRows();
  char code[kCodeMaxDigits + 1] = "";
  int length = 0;
  if (getPass(4, kCodeMinDigits, kCodeMaxDigits, DIALOG_TIMEOUT_MS, code, &length) != 1) {
    menuNotice(UI_MSG_CANCELLED, kNoticeMs);
    return -1;
  }
  if (std::strcmp(code, kConfigTicketCode) != 0) {
    menuNotice(UI_MSG_WRONG_PASSWORD, kNoticeMs);
    return -1;
  }
  return printConfigTicket();
}

}  // namespace

int clearMenu() {
  struct Row {
    int label;
    std::string value;
  };
  const Row rows[kRowCount] = {
      {UI_MSG_SERIAL_NO, field(setting.SerialNo, sizeof setting.SerialNo)},
      {UI_MSG_TERMINAL, field(config.TerminalNo, sizeof config.TerminalNo)},
      {UI_MSG_MERCHANT, field(config.MerchantNo, sizeof config.MerchantNo)},
      {UI_MSG_APP_VERSION, appVersionId},
      {UI_MSG_BUILD_DATE, buildDate()},
      {UI_MSG_LAST_TMS_CONNECTION, lastTmsConnection()},
  };
  sdkDispClearScreen();
  int key = 0;
  for (int i = 0; i < kRowCount; ++i) {
    const unsigned int colour = i % 2 == 0 ? 0 : COLOR_HIGHLIGHT;
    key = showMessageJustifiedNegativeEx(uiText(rows[i].label).c_str(), localized(rows[i].value).c_str(), i + 1,
                                         colour, i == kRowCount - 1 ? kPageWaitMs : 0);
  }
  TRACE("clearMenu: key[%d]", key);
  if (key == SDK_KEY_DOWN) return secondPage();
  return 0;
}
