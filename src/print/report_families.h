// The report families by processing code: the amount label of an entry, and whether and where the
// family is summed.
#ifndef PAYTERM_PRINT_REPORT_FAMILIES_H
#define PAYTERM_PRINT_REPORT_FAMILIES_H

#include <cstdint>

struct TransactionRecord;

namespace report {

enum class EntryLines { None, Bill, Voucher, Topup };

struct Family {
  const char* processCode;  // nullptr: any code not in the table
  int amountMessage;        // the label of the entry's amount line
  int summedIndex;          // position in ReportTotals::family, -1 not summed
  int countMessage;
  int sumMessage;
  EntryLines lines;         // the family's own line between the reference and the amount
};

// The family of a record; a processing code of no family gets the row for any other code.
const Family* familyOf(const TransactionRecord& t);
// The summed families in ReportTotals order.
const Family* summedFamily(int index);
int64_t priceRials(const TransactionRecord& t);

}  // namespace report

#endif
