// Which stored transactions a report counts and what they add up to. Only a finished row approved
// by its own answer counts: a declined, reversed or unsettled row never reaches a merchant's total.
#include <cstring>

#include "print/reports.h"
#include "print/report_families.h"
#include "record/response_code.h"
#include "record/transaction_record.h"
#include "storage/transaction_totals.h"

namespace report {

// The 12-digit amount of a record; a field holding anything but digits adds nothing.
int64_t priceRials(const TransactionRecord& t) {
  const size_t length = strnlen(t.Price, sizeof t.Price);
  int64_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (t.Price[i] < '0' || t.Price[i] > '9') return 0;
    value = value * 10 + (t.Price[i] - '0');
  }
  return value;
}

}  // namespace report

bool isCountedTransaction(const TransactionRecord& record) {
  return record.Status == TS_REQUEST_SUCCEED_FINALIZED && isApprovalCode(record.ResponseCode);
}

namespace {

// Adds rows of one kind (status, processing code, response code) and their amount, when such rows
// count and belong to a summed family.
void addRows(ReportTotals* totals, const TransactionRecord& kind, int64_t rows, int64_t sumRials) {
  if (!isCountedTransaction(kind)) return;
  const report::Family* family = report::familyOf(kind);
  if (family->summedIndex < 0) return;
  totals->family[family->summedIndex].count += rows;
  totals->family[family->summedIndex].sumRials += sumRials;
  totals->count += rows;
  totals->sumRials += sumRials;
}

}  // namespace

ReportTotals sumReport(const TransactionRecord* records, int count) {
  ReportTotals totals{};
  for (int i = 0; records && i < count; ++i) addRows(&totals, records[i], 1, report::priceRials(records[i]));
  return totals;
}

ReportTotals sumReportGroups(const std::vector<TransactionGroupTotal>& groups) {
  ReportTotals totals{};
  for (const TransactionGroupTotal& g : groups) addRows(&totals, g.kind, g.rows, g.priceSum);
  return totals;
}

// A listing shows every counted row, summed family or not.
ReportLeftOut leftOutOfGroups(const std::vector<TransactionGroupTotal>& groups) {
  ReportLeftOut out{};
  for (const TransactionGroupTotal& g : groups) {
    if (!isCountedTransaction(g.kind) || g.rows <= 0) continue;
    if (out.rows == 0 || std::strcmp(g.firstDateTime, out.firstDateTime) < 0) setField(out.firstDateTime, g.firstDateTime);
    if (out.rows == 0 || std::strcmp(g.lastDateTime, out.lastDateTime) > 0) setField(out.lastDateTime, g.lastDateTime);
    out.rows += g.rows;
  }
  return out;
}
