// Transaction reports (summary, detail, comprehensive), the reprint of a stored transaction and
// the information tickets (configuration, software, hardware, key check values). The menus call
// these; the lines they are made of are layout.h's.
#ifndef PAYTERM_PRINT_REPORTS_H
#define PAYTERM_PRINT_REPORTS_H

#include <cstdint>
#include <vector>

#include "record/transaction_record.h"

struct TransactionGroupTotal;

// Sub-header messages of the three reports, also the items of the report choice.
#define REPORT_DETAIL_MESSAGE 116
#define REPORT_SUMMARY_MESSAGE 117
#define REPORT_COMPREHENSIVE_MESSAGE 148

// The four summed families: purchase, bill payment, voucher, top-up.
#define REPORT_FAMILY_COUNT 4

struct ReportFamilyTotal {
  int64_t count;
  int64_t sumRials;
};
struct ReportTotals {
  ReportFamilyTotal family[REPORT_FAMILY_COUNT];  // in the order above
  int64_t count;
  int64_t sumRials;
};

// A record counts only when it is finished and approved by its own answer (status 100, code 00).
bool isCountedTransaction(const TransactionRecord& record);
// Counts and 64-bit sums of the counted records of the four families; other processing codes
// (balance inquiries among them) are left out.
ReportTotals sumReport(const TransactionRecord* records, int count);
// The same over the groups the database totalled.
ReportTotals sumReportGroups(const std::vector<TransactionGroupTotal>& groups);

// The counted rows a listing leaves out: how many, and the least and greatest DateTime among them.
struct ReportLeftOut {
  int64_t rows;
  char firstDateTime[sizeof(TransactionRecord::DateTime)];
  char lastDateTime[sizeof(TransactionRecord::DateTime)];
};
ReportLeftOut leftOutOfGroups(const std::vector<TransactionGroupTotal>& groups);

// What a report of a range prints: the rows it lists, at most MAX_REPORT_TRX in the order
// stored; the totals over every row of the range; the counted rows the listing leaves out.
struct ReportOfRange {
  std::vector<TransactionRecord> listed;
  ReportTotals totals;
  ReportLeftOut leftOut;
};
// Reads the report of [from, to] from the database. Returns the number of rows in the range
// (0: nothing to report), -1 when the database cannot total them.
int64_t readReportOfRange(const char* from, const char* to, ReportOfRange* out);

// from and to: 14-digit date-times YYYYMMDDhhmmss. 0 printed, -1 the printer is not ready, or
// the print's own negative result.
int printTransactionsSummary(int titleMessage, const char* from, const char* to, const ReportOfRange& report);
int printTransactionsDetail(int titleMessage, const char* from, const char* to, const ReportOfRange& report);
int printTransactionsComprehensive(int titleMessage, const char* from, const char* to, const ReportOfRange& report);
// The report of a sub-header message (REPORT_..._MESSAGE); -2 for any other number.
int printReportOfKind(int reportMessage, int titleMessage, const char* from, const char* to,
                      const ReportOfRange& report);

// A stored transaction printed again as its row says what happened to the money: the reversal
// notice for a row reversed or owing a reversal, the receipt otherwise, with the approved lines
// while the approval stands (moneyStandingOf) and the failure line for any other.
int reprintTransaction(const TransactionRecord* transaction);

// Information tickets: 0 printed, -1 the printer is not ready (or the print's negative result).
int printConfigTicket();
int printPosSoftwareInfoTicket();
// Printed in English whatever the terminal's language, which is the same again afterwards.
int printPosHardwareInfoTicket();
int printKCVinfoTicket();
// The link line: label 272, the kind of HostConnectionType.
int printConnectionType(int type);

// The files the code bitmaps are written to.
#define BARCODE_BMP_PATH "/mtd0/res/termSim.bmp"
#define QRCODE_BMP_PATH "/mtd0/res/test_barcode.bmp"

#endif
