// The reports menu: reprints of a stored transaction, the reports of a range or of today, and the
// web-report address as a QR code on the screen.
#include <sdk.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "calendar/calendar.h"
#include "core/messages.h"
#include "core/ui_message_ids.h"
#include "menus/merchant_menu.h"
#include "menus/menu_entries.h"
#include "print/reports.h"
#include "record/config_record.h"
#include "storage/database.h"
#include "trace/trace.h"
#include "ui/dialogs.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {

constexpr int kNoticeMs = 1500;
constexpr int kQrWaitMs = 20000;
constexpr int kQrScale = 3;
// Kept apart from the -1 of a cancel, so callers can tell "no such transaction" from "left by the
// user".
constexpr int kNotFound = -2;
constexpr int kStanDigits = 6;
// The number buffer is sized for the longer of the two, which is the reference number.
constexpr int kRrnDigits = 12;
// "20" before the compact date-times of the range.
constexpr const char* kCentury = "20";

int reprint(const char* how) {
  TRACE("%s: reprint of row %d", how, currentTransaction.ID);
  // Reprints a copy of the row that the preceding lookup loaded into currentTransaction, so a
  // lookup must succeed before this is called.
  const TransactionRecord row = currentTransaction;
  return reprintTransaction(&row);
}

// The choice of report, then the report over the rows of the range.
int reportOfRange(int titleMessage, const std::string& from, const std::string& to) {
  // The array order maps menu choices 1..3 to report kinds, and the same index picks the kind that
  // gets printed.
  const int reports[] = {REPORT_DETAIL_MESSAGE, REPORT_SUMMARY_MESSAGE, REPORT_COMPREHENSIVE_MESSAGE};
  MenuItem items[3];
  for (int i = 0; i < 3; ++i) setMenuItem(i + 1, reports[i], 1, &items[i]);
  const int choice = showMenu(3, items, titleMessage);
  if (choice < 1 || choice > 3) {
    menuNotice(UI_MSG_CANCELLED, kNoticeMs);
    return -1;
  }
  ReportOfRange report;
  const int64_t inRange = readReportOfRange(from.c_str(), to.c_str(), &report);
  TRACE("report %d of [%s]..[%s]: %lld rows, %d listed", reports[choice - 1], from.c_str(), to.c_str(),
        static_cast<long long>(inRange), static_cast<int>(report.listed.size()));
  if (inRange < 0) {
    // Totals that cannot be read are not printed as zeros.
    menuNotice(UI_MSG_FAILED, kNoticeMs);
    return -1;
  }
  // An empty range prints nothing and returns -1, just as a cancel does.
  if (inRange == 0) {
    menuNotice(UI_MSG_NO_TRANSACTIONS_IN_RANGE, kNoticeMs);
    return -1;
  }
  return printReportOfKind(reports[choice - 1], titleMessage, from.c_str(), to.c_str(), report);
}

// A shown date-time ("1403/05/20-23:59:59", Gregorian in English) as 14 digits YYYYMMDDhhmmss;
// "" when it does not read as one.
std::string hostDateTime(const char* shown) {
  char compact[CALENDAR_TEXT_SIZE] = "";
  int ok = currentLanguage() == LANGUAGE_ENGLISH ? formatDateTime(shown, compact)
                                                 : shamsiToMiladiSimple(shown, "yyMMddHHmmss", compact);
  // Only exactly 12 characters (yyMMddHHmmss) are accepted, so a partial or failed conversion
  // yields "".
  if (ok != 0 || strnlen(compact, sizeof compact) != 12) return "";
  // For example, "240810235959" becomes "20240810235959". Only years 2000 to 2099 can be
  // expressed.
  return kCentury + std::string(compact);
}

}  // namespace

int merchantReportMenuLastTransaction() {
  // The count is checked first; getLastTransaction then loads the row that reprint copies.
  if (getTransactionCount() <= 0 || getLastTransaction() != SDK_DB_OK) {
    menuNotice(UI_MSG_NO_TRANSACTION, kNoticeMs);
    return kNotFound;
  }
  return reprint("merchantReportMenuLastTransaction");
}

int merchantReportMenuAnyTransaction() {
  MenuItem items[2];
  setMenuItem(1, UI_MSG_TRACE_NO, 1, &items[0]);
  setMenuItem(2, UI_MSG_REFERENCE_NO, 1, &items[1]);
  const int choice = showMenu(2, items, UI_MSG_ANY_TRANSACTION);
  if (choice != 1 && choice != 2) {
    menuNotice(UI_MSG_CANCELLED, kNoticeMs);
    return -1;
  }
  const bool byStan = choice == 1;
  showTitle(UI_MSG_ANY_TRANSACTION, 0);
  showMessageRow(byStan ? UI_MSG_TRACE_NO : UI_MSG_REFERENCE_NO, 2, SDK_DISP_CENTER, 0);
  char number[kRrnDigits + 1] = "";
  if (getNumbers(4, 1, byStan ? kStanDigits : kRrnDigits, DIALOG_TIMEOUT_MS, number, 1) != 0) {
    menuNotice(UI_MSG_CANCELLED, kNoticeMs);
    return -1;
  }
  // The search gets the number of digits actually typed, not the buffer size.
  const int length = static_cast<int>(strnlen(number, sizeof number));
  const int found = byStan ? findTransactionByStan(number, length) : findTransactionByRrn(number, length);
  if (found != SDK_DB_OK) {
    menuNotice(UI_MSG_NO_TRANSACTION, kNoticeMs);
    return kNotFound;
  }
  return reprint("merchantReportMenuAnyTransaction");
}

int merchantReportMenuDateTimeBased() {
  char start[DATE_TIME_TEXT_SIZE] = "", end[DATE_TIME_TEXT_SIZE] = "";
  if (getDateTimeFromUser(0, UI_MSG_DATE_RANGE_REPORT, UI_MSG_FROM_DATE, UI_MSG_FROM_TIME, start) != 0 ||
      getDateTimeFromUser(1, UI_MSG_DATE_RANGE_REPORT, UI_MSG_TO_DATE, UI_MSG_TO_TIME, end) != 0) {
    menuNotice(UI_MSG_CANCELLED, kNoticeMs);
    return -1;
  }
  const std::string from = hostDateTime(start), to = hostDateTime(end);
  // Traces the texts as shown on screen, not the converted values.
  TRACE("merchantReportMenuDateTimeBased: [%s] [%s]", start, end);
  if (from.empty() || to.empty()) {
    menuNotice(UI_MSG_FAILED, kNoticeMs);
    return -1;
  }
  // Both strings are 14 digits, so string order is time order. For example, "20240810000000" <
  // "20240810235959".
  if (to < from) {
    TRACE("merchantReportMenuDateTimeBased: end [%s] before start [%s]", to.c_str(), from.c_str());
    menuNotice(UI_MSG_RANGE_END_BEFORE_START, kNoticeMs);
    return -1;
  }
  return reportOfRange(UI_MSG_DATE_RANGE_REPORT, from, to);
}

int merchantReportMenuDailyTransaction() {
  int today[3] = {0, 0, 0};
  getRtcDate(today);
  char day[16];
  // Each of the three RTC fields is cut to two digits after the "20". For example, 2024, 8 and 10
  // give "20240810".
  std::snprintf(day, sizeof day, "%s%02d%02d%02d", kCentury, today[0] % 100, today[1] % 100, today[2] % 100);
  // The range covers the whole day, from 00:00:00 to 23:59:59.
  return reportOfRange(UI_MSG_DAILY_REPORT, std::string(day) + "000000", std::string(day) + "235959");
}

int merchantReportMenuWebTransaction() {
  // strnlen bounds each field by its size, so a field with no terminator does not run past its
  // end.
  const std::string address = std::string(WEB_REPORT_ADDRESS_PREFIX) +
                              std::string(config.MerchantNo, strnlen(config.MerchantNo, sizeof config.MerchantNo)) + "/" +
                              std::string(config.TerminalNo, strnlen(config.TerminalNo, sizeof config.TerminalNo));
  const int made = sdkExtQRcodeCreateBmp(address.c_str(), kQrScale, QRCODE_BMP_PATH);
  TRACE("merchantReportMenuWebTransaction: [%s] qr[%d]", address.c_str(), made);
  if (made != SDK_OK) {
    menuNotice(UI_MSG_QR_NOT_MADE, kNoticeMs);
    return -1;
  }
  sdkDispClearScreen();
  drawBmpDep(QRCODE_BMP_PATH);
  // Returns 0 whether a key was pressed or the 20 s ran out.
  waitForKey(kQrWaitMs);
  return 0;
}

int merchantReports() {
  // Entry numbers follow the order of reportsMenuItems.
  static const MenuEntry kEntries[] = {
      {1, merchantReportMenuLastTransaction, "merchantReportMenuLastTransaction"},
      {2, merchantReportMenuAnyTransaction, "merchantReportMenuAnyTransaction"},
      {3, merchantReportMenuDateTimeBased, "merchantReportMenuDateTimeBased"},
      {4, merchantReportMenuDailyTransaction, "merchantReportMenuDailyTransaction"},
      {5, merchantReportMenuWebTransaction, "merchantReportMenuWebTransaction"},
  };
  for (;;) {
    const int choice = showMenu(REPORTS_MENU_COUNT, reportsMenuItems, REPORTS_MENU_TITLE);
    // Only a negative choice leaves the loop. After each entry the menu is shown again, and the
    // entry results are not returned.
    if (choice < 0) return choice;
    runMenuEntry("reports", kEntries, choice);
  }
}
