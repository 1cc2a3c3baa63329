// Finishing the transaction a power cut, a lost answer or a customer who walked away left behind,
// from the status stored in its row; and the terminal check that gates every customer service.
#ifndef PAYTERM_TRANSACTION_RECOVERY_H
#define PAYTERM_TRANSACTION_RECOVERY_H

// Results of checkLastTransactionStatus besides 0 (handled here) and a host response code.
#define RECOVERY_NOTHING_TO_DO 100

// Carries the last stored row to its next final state: prints what was owed, sends the advice or
// reversal that is due (only with doSend 1), or finalises it. 100 nothing to do, 0 handled without
// the host, -2000 the link could not be brought up, otherwise the host's answer to the exchange.
int checkLastTransactionStatus(int doSend);
// 1 when the last row still owes a reversal or an advice (whatever its month), or is an unfinished
// purchase, bill, voucher or top-up of this month; a row of an earlier month that never left is
// deleted on the way and gives 0.
int checkLastTransactionStatusLight();
// 0 when a customer transaction may start; a negative refusal otherwise (-2600 keys or SIM
// identifier, -111 / -2800 SIM binding, -1 not configured, -2 an exchange still due, -3 printer,
// -4 battery).
int isPOSstateOK(int level);
// The merchant's "settle the last transaction" command.
int merchantSendSettlementReverse();

// The receipt kind of a stored row, by its processing code.
int receiptKindOf(const char* processCode);

#endif
