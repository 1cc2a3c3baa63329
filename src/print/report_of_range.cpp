// A report of a range read from the database: the totals from one aggregate query over every row
// of the range, the listing from the first rows, and what the listing leaves out.
#include "print/reports.h"

#include "storage/database.h"
#include "storage/transaction_totals.h"
#include "trace/trace.h"

int64_t readReportOfRange(const char* from, const char* to, ReportOfRange* out) {
  if (!out || !from || !to) return -1;
  *out = ReportOfRange{};
  std::vector<TransactionGroupTotal> groups;
  if (!sumTransactionsInRange(from, to, 0, &groups)) return -1;
  int64_t inRange = 0;
  for (const TransactionGroupTotal& g : groups) inRange += g.rows;
  out->totals = sumReportGroups(groups);
  if (inRange == 0) return 0;

  out->listed.resize(MAX_REPORT_TRX);
  const int listed = getTransactions(from, to, out->listed.data());
  out->listed.resize(static_cast<size_t>(listed > 0 ? listed : 0));
  if (static_cast<int64_t>(out->listed.size()) < inRange) {
    // The listing holds the first rows in the order stored: what it leaves out lies after its last.
    const int32_t lastListed = out->listed.empty() ? 0 : out->listed.back().ID;
    if (!sumTransactionsInRange(from, to, lastListed, &groups)) return -1;
    out->leftOut = leftOutOfGroups(groups);
    TRACE("report of %lld rows lists %d; %lld counted rows left out\r\n", static_cast<long long>(inRange), listed,
          static_cast<long long>(out->leftOut.rows));
  }
  return inRange;
}
