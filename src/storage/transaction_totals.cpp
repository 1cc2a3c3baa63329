/*
 * Adds up the transactions of a date-time range with the database's grouped sum: one group per
 * distinct Status, ProcessCode and ResponseCode, each with its row count, Price total and DateTime
 * bounds. Column names are looked up by number in the Transaction_T definition, and the conditions
 * are built from the same numbers. Each SDK total is converted into a TransactionGroupTotal. The
 * result buffer starts with room for 16 groups and is enlarged once when the SDK reports more.
 */
#include "storage/transaction_totals.h"

#include <cstdlib>
#include <cstring>

#include "storage/database.h"
#include "trace/trace.h"

namespace {

// Transaction_T columns by number.
constexpr int kIdColumn = 1;
constexpr int kProcessCodeColumn = 3;
constexpr int kPriceColumn = 8;
constexpr int kDateTimeColumn = 10;
constexpr int kResponseCodeColumn = 20;
constexpr int kStatusColumn = 23;

// Gives nullptr when the number is not in the definition.
const char* nameOf(int column) {
  const SdkDbColumn* found = findDbColumn(&transactionTableDef, column);
  return found ? found->name : nullptr;
}

// The group values arrive in the query's group-column order: Status, then ProcessCode, then
// ResponseCode. Status comes as text and is parsed in base 10, so text with no leading digits
// reads as 0.
TransactionGroupTotal groupOf(const SdkDbTotal& total) {
  TransactionGroupTotal group{};
  group.kind.Status = static_cast<int32_t>(std::strtol(total.group[0], nullptr, 10));
  setField(group.kind.ProcessCode, total.group[1]);
  setField(group.kind.ResponseCode, total.group[2]);
  group.rows = total.rows;
  group.priceSum = total.sum;
  setField(group.firstDateTime, total.least);
  setField(group.lastDateTime, total.greatest);
  return group;
}

}  // namespace

bool sumTransactionsInRange(const char* fromDateTime, const char* toDateTime, int32_t afterId,
                            std::vector<TransactionGroupTotal>* out) {
  if (!out) return false;
  out->clear();
  if (!fromDateTime || !toDateTime) return false;
  // NOT_BEFORE on afterId + 1 keeps only IDs greater than afterId; for example, afterId 40 keeps
  // IDs from 41 on. This third condition is passed only when afterId is above 0.
  const int32_t firstId = afterId + 1;
  const DbCondition wanted[3] = {{kDateTimeColumn, SDK_DB_NOT_BEFORE, fromDateTime},
                                 {kDateTimeColumn, SDK_DB_NOT_AFTER, toDateTime},
                                 {kIdColumn, SDK_DB_NOT_BEFORE, &firstId}};
  const int conditions = afterId > 0 ? 3 : 2;
  SdkDbCondition built[3];
  if (buildDbConditions(&transactionTableDef, wanted, conditions, built) != 0) return false;
  const SdkDbTotalsQuery query = {{nameOf(kStatusColumn), nameOf(kProcessCodeColumn), nameOf(kResponseCodeColumn), nullptr},
                                  nameOf(kPriceColumn),
                                  nameOf(kDateTimeColumn)};
  // A handful of groups in practice; asked again with room for all when there are more.
  std::vector<SdkDbTotal> totals(16);
  int groups = sdkDbSumRecords(TRANSACTION_TABLE, built, conditions, &query, totals.data(), static_cast<int>(totals.size()));
  // The second call gets room for exactly the group count reported by the first.
  if (groups > static_cast<int>(totals.size())) {
    totals.resize(static_cast<size_t>(groups));
    groups = sdkDbSumRecords(TRANSACTION_TABLE, built, conditions, &query, totals.data(), groups);
  }
  TRACE("sumTransactionsInRange[%s..%s] after[%d]: groups[%d]\r\n", fromDateTime, toDateTime, afterId, groups);
  // The upper bound rejects a second call that reports more groups than the resized buffer holds,
  // so the loop never reads past it.
  if (groups < 0 || groups > static_cast<int>(totals.size())) return false;
  for (int i = 0; i < groups; ++i) out->push_back(groupOf(totals[static_cast<size_t>(i)]));
  return true;
}
