// Advancing and storing the status of the transaction in work.
#ifndef PAYTERM_STORAGE_TRANSACTION_STATUS_H
#define PAYTERM_STORAGE_TRANSACTION_STATUS_H

#include "record/transaction_record.h"

// Advances currentTransaction.Status from current by the transition table (a: 1 an answer
// arrived, -1 none; b: the parse result, 0 approved, > 0 declined, < 0 no response code), stores
// the record and traces the step. A value outside the table changes and stores nothing.
void updateTransactionStatus(int current, int a, int b);

#endif
