// What the database adds up over the transactions of a date-time range, grouped by what decides
// whether and under which family a report counts them: status, processing code and response
// code. The rules themselves belong to the reports; this only hands them every row, however many.
#ifndef PAYTERM_STORAGE_TRANSACTION_TOTALS_H
#define PAYTERM_STORAGE_TRANSACTION_TOTALS_H

#include <cstdint>
#include <vector>

#include "record/transaction_record.h"

struct TransactionGroupTotal {
  TransactionRecord kind;   // the group's Status, ProcessCode and ResponseCode; the rest empty
  int64_t rows;
  int64_t priceSum;         // of the rows' Price; a price holding anything but digits adds nothing
  char firstDateTime[sizeof(TransactionRecord::DateTime)];   // least and greatest DateTime
  char lastDateTime[sizeof(TransactionRecord::DateTime)];
};

// The groups of the transactions whose DateTime lies in [fromDateTime, toDateTime] (text
// comparison, both bounds inclusive) and, when afterId is above 0, whose ID is greater than it.
// false when the database cannot total them (out is then empty).
bool sumTransactionsInRange(const char* fromDateTime, const char* toDateTime, int32_t afterId,
                            std::vector<TransactionGroupTotal>* out);

#endif
