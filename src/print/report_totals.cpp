// Which stored transactions a report counts and what they add up to. Only a finished row approved
// by its own answer counts: a declined, reversed or unsettled row never reaches a merchant's total.
#include <cstring>

#include "print/reports.h"
#include "print/report_families.h"
#include "record/response_code.h"
#include "record/transaction_record.h"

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

ReportTotals sumReport(const TransactionRecord* records, int count) {
  ReportTotals totals{};
  for (int i = 0; records && i < count; ++i) {
    const TransactionRecord& t = records[i];
    if (!isCountedTransaction(t)) continue;
    const report::Family* family = report::familyOf(t);
    if (family->summedIndex < 0) continue;
    const int64_t price = report::priceRials(t);
    totals.family[family->summedIndex].count += 1;
    totals.family[family->summedIndex].sumRials += price;
    totals.count += 1;
    totals.sumRials += price;
  }
  return totals;
}
