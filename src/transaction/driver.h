// The transaction driver: one request/response exchange with the acquiring host for the record in
// currentTransaction, the logon, the paper-roll request, the PIN dialog, the result screens and
// the receipt sequence.
//
// A financial request never leaves without its stored row, and its row is only moved through
// updateTransactionStatus, one durable step at a time, so that recovery can finish whatever an
// interruption left. An answer that does not belong to the request or cannot be read is never
// taken for an approval.
#ifndef PAYTERM_TRANSACTION_DRIVER_H
#define PAYTERM_TRANSACTION_DRIVER_H

#include "record/result_codes.h"
#include "record/transaction_record.h"

#define DRIVER_LINK_WAIT_MS 30000
#define CUSTOMER_RECIET_THRESHOLD 499999LL

// Receipt kinds the services hand to managePrintReceit (the balance receipt is printed by its
// service alone).
#define RECEIPT_BALANCE 3
#define RECEIPT_PURCHASE 4
#define RECEIPT_BILL_PAYMENT 5
#define RECEIPT_VOUCHER 6
#define RECEIPT_TOPUP 7

// 0 approved; a host response code; RESULT_NO_LINK; RESULT_PIN_FAILED; the exchange's result
// minus 2100 (-4300 not sent, -4400 no answer); RESULT_NO_RESPONSE_CODE when the answer was not
// usable; RESULT_NOT_STORED when the outcome could not be stored (reversed at once) or a settling
// answer to an advice or reversal could not be stored (the row stays due). TT_LOGON and TT_CONFIG
// give their parse result.
int doTransaction(int type);
// Brings the link up in the foreground, logs on and takes the link down. 0 on success.
int doLogon();
// The paper-roll request; 0 on success (the dialect offers none: 91).
int doRollRequest();
// Asks for the 4-digit PIN on row (4 when 0) into currentTransaction.PIN: 1, or -2.
int getPinDialog(int row);
// The result screen of a record; waits up to waitMs for Enter (0), Cancel (1) or gives 2 when
// waitMs is 1 or more, otherwise 0; 3 when its processing code has no screen.
int displayTransactionResult(TransactionRecord record, int waitMs);
int displayTransactionResult(int waitMs);   // of currentTransaction
// Result screen, customer copy, the status step 30 -> 31 or 35 -> 36, merchant copy. 0, or
// RESULT_NOT_STORED when that step could not be stored.
int managePrintReceit(TransactionRecord record, int receiptKind);
int managePrintReceit(int receiptKind);     // of currentTransaction

// Whether the customer copy waits for Enter (false: printed at once) for this record under the
// setting SupervisorCustomerReceit.
bool customerCopyAsks(const TransactionRecord& record, int supervisorCustomerReceit);
// Whether the merchant copy is due for this record under SupportMerchantReceit.
bool merchantCopyDue(const TransactionRecord& record, int supportMerchantReceit);

#endif
