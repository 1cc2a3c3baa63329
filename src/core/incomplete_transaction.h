// setting.IncompleteTransaction: what the last transaction still owes, as the status bar shows it
// and as setting.ini keeps it across a restart. Written only through setIncompleteTransaction.
#ifndef PAYTERM_CORE_INCOMPLETE_TRANSACTION_H
#define PAYTERM_CORE_INCOMPLETE_TRANSACTION_H

enum IncompleteTransactionState {
  INCOMPLETE_NONE = 0,            // settled: nothing owed
  INCOMPLETE_ANSWERED = 1,        // an answer was handled; its advice or final step may be due
  INCOMPLETE_REVERSAL_OWED = 2,   // no usable answer: a reversal is owed
};

// Sets the value in memory and writes it to setting.ini (MISC, IncompleteTransaction). The row's
// status is what recovery trusts; this copy is what the status bar shows, so a failed write is
// only traced. The write's result.
int setIncompleteTransaction(IncompleteTransactionState state);

#endif
