// The three transaction reports: a head naming the range, the counted transactions one by one
// (detail, comprehensive) and the totals per family (summary, comprehensive).
#include "print/reports.h"

#include <sdk.h>

#include <cstring>
#include <string>

#include "core/ui_message_ids.h"
#include "print/layout.h"
#include "print/print.h"
#include "print/print_text.h"
#include "print/receipt_lines.h"
#include "print/report_families.h"
#include "record/money_standing.h"
#include "record/transaction_record.h"
#include "trace/trace.h"

namespace {

using printtext::localized;
using printtext::ui;
using printtext::whole;

constexpr int kReportHeaderKind = 9;
constexpr int kReportMerchantSpacing = 10;
// A date-time of the range is 14 digits; the lines print the 12 after the century.
constexpr size_t kDateTimeDigits = 14;
constexpr size_t kCenturyDigits = 2;

// A 14-digit CCYYMMDDhhmmss value loses its first two digits, giving printDateTime its 12-digit
// form. A null or two-character input becomes empty.
std::string compactOf(const char* dateTime) {
  std::string text = dateTime ? std::string(dateTime, strnlen(dateTime, kDateTimeDigits)) : "";
  return text.size() > kCenturyDigits ? text.substr(kCenturyDigits) : "";
}

void printHead(int titleMessage, const char* from, const char* to, int subMessage) {
  // The copy argument carries a message number here. On top it is the report's title, and in the
  // second header it is the report kind (summary, detail or comprehensive).
  printTicketType(kReportHeaderKind, "", 0, titleMessage);
  // The print time comes first, then the terminal and merchant numbers, then the requested range.
  printCurrentDateTime();
  receipt::printTerminalMerchantLine();
  printDateTime(UI_MSG_FROM_DATE, compactOf(from).c_str());
  printDateTime(UI_MSG_TO_DATE, compactOf(to).c_str());
  printTicketType(kReportHeaderKind, "", 0, subMessage);
}

void printEntry(const TransactionRecord& t) {
  const report::Family* family = report::familyOf(t);
  printDateTimeEx(whole(t.DateTime).c_str());
  receipt::printCardLine(t);
  receipt::printReferenceLine(t);
  switch (family->lines) {
    case report::EntryLines::Bill:
      sdkPrintStrJustified(ui(UI_MSG_BILL_AND_PAYMENT_ID).c_str(), localized(whole(t.BillId) + "-" + whole(t.PaymentId)).c_str(),
                           bodyFont, startAlignment(), 0, printSpacing);
      break;
    case report::EntryLines::Voucher:
      // With PRINT_COPY_REPRINT, printVoucherDesc returns after the serial line, so a report never
      // prints a voucher PIN.
      printVoucherDesc(whole(t.BillId).c_str(), "", PRINT_COPY_REPRINT, t.companyId, whole(t.companyName).c_str());
      break;
    case report::EntryLines::Topup:
      sdkPrintStrJustified(whole(t.companyName).c_str(), localized(receipt::maskedPhone(t)).c_str(), bodyFont,
                           startAlignment(), 0, printSpacing);
      break;
    case report::EntryLines::None:
      break;
  }
  // An entry's amount uses bodyFont and spacing 0, with the family's own label, and each entry
  // closes with its own separator.
  printAmountLine(family->amountMessage, whole(t.Price).c_str(), bodyFont, 0);
  printSeparator(0);
}

void printEntries(const std::vector<TransactionRecord>& records) {
  // Only counted rows print. A counted balance inquiry is listed even though the totals never sum
  // it.
  for (const TransactionRecord& t : records)
    if (isCountedTransaction(t)) printEntry(t);
}

// Under a listing that leaves counted rows out: how many, and the date-times they span.
void printLeftOut(const ReportLeftOut& leftOut) {
  // Nothing prints when the listing held every counted row of the range.
  if (leftOut.rows <= 0) return;
  printNumbers(UI_MSG_NOT_LISTED_COUNT, leftOut.rows);
  printDateTime(UI_MSG_NOT_LISTED_FROM, compactOf(leftOut.firstDateTime).c_str());
  printDateTime(UI_MSG_NOT_LISTED_TO, compactOf(leftOut.lastDateTime).c_str());
  printSeparator(0);
}

void printTotals(const ReportTotals& totals) {
  // Each summed family prints its count, then its sum, in ReportTotals order. The grand totals
  // over the summed families follow after a separator.
  for (int i = 0; i < REPORT_FAMILY_COUNT; ++i) {
    const report::Family* family = report::summedFamily(i);
    printNumbers(family->countMessage, totals.family[i].count);
    printNumbers(family->sumMessage, totals.family[i].sumRials);
  }
  printSeparator(0);
  printNumbers(UI_MSG_TOTAL_COUNT, totals.count);
  printNumbers(UI_MSG_TOTAL_AMOUNT, totals.sumRials);
  TRACE("report totals: count[%lld] sum[%lld]", static_cast<long long>(totals.count),
        static_cast<long long>(totals.sumRials));
}

// Maps any non-negative print result to 0 and passes failures through, so report callers see 0 or
// a negative code.
int printed(int result) { return result >= 0 ? 0 : result; }

}  // namespace

int printTransactionsSummary(int titleMessage, const char* from, const char* to, const ReportOfRange& report) {
  // The printer check runs before any line is composed. Any non-zero answer, a cancel included,
  // returns -1 with nothing printed.
  if (isPrinterOk() != 0) return -1;
  printHead(titleMessage, from, to, REPORT_SUMMARY_MESSAGE);
  printTotals(report.totals);
  return printed(printTicketEnd(kReportMerchantSpacing));
}

int printTransactionsDetail(int titleMessage, const char* from, const char* to, const ReportOfRange& report) {
  if (isPrinterOk() != 0) return -1;
  printHead(titleMessage, from, to, REPORT_DETAIL_MESSAGE);
  printEntries(report.listed);
  printLeftOut(report.leftOut);
  // Ends with printLogoAndMerchant rather than printTicketEnd, because the last entry or the
  // left-out block has already printed a separator.
  return printed(printLogoAndMerchant(kReportMerchantSpacing));
}

int printTransactionsComprehensive(int titleMessage, const char* from, const char* to, const ReportOfRange& report) {
  if (isPrinterOk() != 0) return -1;
  printHead(titleMessage, from, to, REPORT_COMPREHENSIVE_MESSAGE);
  printEntries(report.listed);
  printLeftOut(report.leftOut);
  // The comprehensive report prints the listing and the left-out block first, then the totals,
  // then the closing block with its separator.
  printTotals(report.totals);
  return printed(printTicketEnd(kReportMerchantSpacing));
}

int printReportOfKind(int reportMessage, int titleMessage, const char* from, const char* to,
                      const ReportOfRange& report) {
  struct Row {
    int message;
    int (*print)(int, const char*, const char*, const ReportOfRange&);
  };
  static const Row kReports[] = {{REPORT_DETAIL_MESSAGE, printTransactionsDetail},
                                 {REPORT_SUMMARY_MESSAGE, printTransactionsSummary},
                                 {REPORT_COMPREHENSIVE_MESSAGE, printTransactionsComprehensive}};
  // A message not in this table returns -2 without touching the printer.
  for (const Row& row : kReports)
    if (row.message == reportMessage) return row.print(titleMessage, from, to, report);
  return -2;
}

int reprintTransaction(const TransactionRecord* transaction) {
  if (!transaction) return -1;
  const TransactionRecord& t = *transaction;
  const MoneyStanding standing = moneyStandingOf(t);
  TRACE("reprint: status[%d] code[%s] standing[%d]", t.Status, whole(t.ResponseCode).c_str(),
        static_cast<int>(standing));
  // A reversal standing reprints as the reversal notice. Any other standing reprints the receipt,
  // whose approved lines appear only when the standing is Approved.
  if (standing == MoneyStanding::Reversal) return printReverseTicket(transaction);
  return printStoredTransactionTicket(transaction);
}
