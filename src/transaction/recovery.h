// Finishing the transaction a power cut, a lost answer or a customer who walked away left behind,
// from the status stored in its row.
#ifndef PAYTERM_TRANSACTION_RECOVERY_H
#define PAYTERM_TRANSACTION_RECOVERY_H

#include "record/result_codes.h"

// Carries the last stored row to its next final state: prints what was owed, sends the advice or
// reversal that is due (only with doSend 1), or finalises it. RECOVERY_NOTHING_TO_DO, 0 handled
// without the host, RESULT_NO_LINK the link could not be brought up, RESULT_NOT_STORED a step
// could not be stored (the row stays due), otherwise the driver's result of the follow-up.
int checkLastTransactionStatus(int doSend);
// 1 when the last row still owes a reversal or an advice (whatever its month), or is an unfinished
// purchase, bill, voucher or top-up of this month; a row of an earlier month that never left is
// deleted on the way and gives 0.
int checkLastTransactionStatusLight();
// What the last stored row says of the host: no row, a follow-up (advice or reversal) still owed,
// nothing owed, or the row cannot be read. The record in work is kept as it was.
enum class LastRowStanding { None, Owes, Settled, Unreadable };
LastRowStanding lastRowStanding();
// Before every row is deleted (the factory reset, the manager's clear records): a row that still
// owes the host an advice or a reversal is settled first, with sending. True when no row owes
// anything any more; false while one does or the rows cannot be read (the money would be lost with
// the row, so the caller deletes nothing). who names the caller in the trace.
bool settleBeforeDeletingRows(const char* who);
// The merchant's "settle the last transaction" command.
int merchantSendSettlementReverse();

// The receipt kind of a stored row, by its processing code.
int receiptKindOf(const char* processCode);

#endif
