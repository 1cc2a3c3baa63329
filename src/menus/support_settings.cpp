// The support entries that set one thing: the terminal clock and the merchant-copy choices.
#include <sdk.h>

#include <cstdio>

#include "calendar/calendar.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "menus/menu_entries.h"
#include "menus/support_menu.h"
#include "trace/trace.h"
#include "ui/dialogs.h"

namespace {

constexpr int kAskBoth = 2;   // the date and time dialog proposing the clock's own time
constexpr int kNoticeMs = 1500;

// The dialog's text, "YYYY/MM/DD-hh:mm:ss", holds a Gregorian date in English and a Solar Hijri
// one in Persian.
int setClockFromText(const char* text) {
  if (setting.Language != LANGUAGE_ENGLISH) return setDateShamsi(text);
  char date[9] = {0};
  char time[7] = {0};
  std::snprintf(date, sizeof date, "%.4s%.2s%.2s", text, text + 5, text + 8);
  std::snprintf(time, sizeof time, "%.2s%.2s%.2s", text + 11, text + 14, text + 17);
  return setPosDateTime(date, time);
}

// Writes an on/off key of RECEIT and keeps the setting in step with the file.
int writeReceiptChoice(const char* key, int* field, int on) {
  int written = updateSettingKeyValue("RECEIT", key, on ? "1" : "0");
  if (written >= 0) *field = on;
  TRACE("[RECEIT] %s[%d] written[%d]", key, on, written);
  return written;
}

}  // namespace

int supportMenuSystemTime() {
  sdkDispClearScreen();
  char text[DATE_TIME_TEXT_SIZE] = {0};
  int asked = getDateTimeFromUser(kAskBoth, UI_MSG_SET_DATE_TIME, UI_MSG_DATE, UI_MSG_TIME, text);
  if (asked != 0) {
    menuNotice(UI_MSG_CANCELLED, kNoticeMs);
    return -1;
  }
  int result = setClockFromText(text);
  TRACE("supportMenuSystemTime: [%s] set[%d]", text, result);
  menuNotice(result == SDK_OK ? UI_MSG_SUCCESSFUL : UI_MSG_FAILED, kNoticeMs);
  return result == SDK_OK ? 0 : -1;
}

int supportMenuManageReceipt() {
  int copy = chooseOnOff(UI_MSG_MERCHANT_COPY, setting.SupportMerchantReceit);
  if (copy < 0) {
    menuNotice(UI_MSG_CANCELLED, kNoticeMs);
    return copy;
  }
  int autoPrint = 0;
  if (copy) {
    menuNotice(UI_MSG_ENABLED, kNoticeMs);
    autoPrint = chooseOnOff(UI_MSG_AUTO_MERCHANT_COPY, setting.SupportMerchantAutoPrint);
    // Both choices are written together, so a cancel here leaves the first one as it was too.
    if (autoPrint < 0) {
      menuNotice(UI_MSG_CANCELLED, kNoticeMs);
      return autoPrint;
    }
  }
  int written = writeReceiptChoice("SupportMerchantReceit", &setting.SupportMerchantReceit, copy);
  if (written >= 0)
    written = writeReceiptChoice("SupportMerchantAutoPrint", &setting.SupportMerchantAutoPrint, autoPrint);
  if (written < 0) {
    menuNotice(UI_MSG_FAILED, kNoticeMs);
    return written;
  }
  menuNotice(copy && autoPrint ? UI_MSG_ENABLED : UI_MSG_DISABLED, kNoticeMs);
  return copy;
}
