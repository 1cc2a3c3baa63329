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

int number(const std::string& digits, size_t at, size_t width) { return std::stoi(digits.substr(at, width)); }

// YYYYMMDD... as the date a person reads in the terminal's language: Solar Hijri in Persian,
// Gregorian in English. Empty when it is not a date of the calendar's range.
std::string shownDate(const std::string& digits) {
  if (digits.size() < kBuildDateDigits || digits.find_first_not_of("0123456789") < kBuildDateDigits) return "";
  int date[3] = {number(digits, 0, 4), number(digits, 4, 2), number(digits, 6, 2)};
  if (currentLanguage() != LANGUAGE_ENGLISH) {
    const int gregorian[3] = {date[0] % 100, date[1], date[2]};
    if (date[0] < 2000 || !gregorianToShamsi(gregorian, date)) return "";
  }
  char text[CALENDAR_TEXT_SIZE];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", date[0] % 10000, date[1] % 100, date[2] % 100);
  return text;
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
  if (digits.size() != kHostDateTimeDigits) return "";
  const std::string date = shownDate(digits);
  if (date.empty()) return "";
  char text[CALENDAR_TEXT_SIZE];
  std::snprintf(text, sizeof text, "%s-%02d:%02d:%02d", date.c_str(), number(digits, 8, 2) % 100,
                number(digits, 10, 2) % 100, number(digits, 12, 2) % 100);
  return text;
}

std::string uiText(int messageNumber) {
  char text[MESSAGE_TEXT_SIZE] = "";
  getUiMessage(messageNumber, text);
  return text;
}

int secondPage() {
  sdkDispClearScreen();
  drawBmp(4, 209, 312, 30,
          currentLanguage() == LANGUAGE_ENGLISH ? "/mtd0/res/downPrintEn.bmp" : "/mtd0/res/downPrint.bmp");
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
      {132, field(setting.SerialNo, sizeof setting.SerialNo)},
      {UI_MSG_TERMINAL, field(config.TerminalNo, sizeof config.TerminalNo)},
      {39, field(config.MerchantNo, sizeof config.MerchantNo)},
      {194, appVersionId},
      {197, buildDate()},
      {47, lastTmsConnection()},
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
