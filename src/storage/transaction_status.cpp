// updateTransactionStatus: the one mutator of the status of the transaction in work. Each step is
// stored at once so that recovery after a restart resumes from it.
#include "storage/transaction_status.h"

#include "storage/database.h"

void updateTransactionStatus(int current, int a, int b) {
  int next = current;
  bool store = nextTransactionStatus(current, a, b, &next);
  if (store) {
    currentTransaction.Status = next;
    // A failed write is only traced (by updateTransaction); the caller goes on either way.
    updateTransaction();
  }
  printTransactionStatus(current, next);
}
