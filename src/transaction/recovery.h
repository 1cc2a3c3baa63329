// Recovery of the last transaction and the terminal check before a customer service.
#ifndef PAYTERM_TRANSACTION_RECOVERY_H
#define PAYTERM_TRANSACTION_RECOVERY_H

// Finishes any due advice or reversal, checks the SIM binding and the working keys. 0 when the
// terminal may serve a customer, otherwise the refusal.
int isPOSstateOK(int connect);

#endif
