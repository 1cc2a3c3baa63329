// The customer services a card swipe opens: the customer menu with its terminal check and link
// thread, each service, and the completion every financial service shares.
#ifndef PAYTERM_TRANSACTION_CUSTOMER_H
#define PAYTERM_TRANSACTION_CUSTOMER_H

#include "transaction/share_at_origin.h"
#include "transaction/subsidy.h"

// The service result; -2 when the link thread could not be started, -3 when it could not be
// joined, or the refusal of the terminal check.
int customerMenu();
// 1 purchase, 2 purchase with identifier, 3 subsidy, 4 mobile charge, 5 balance, 6 bill payment;
// anything else 0.
int customerMenuAction(int choice);

// Each gives 0 approved (after the advice), a host response code, a negative error, -1 when the
// customer cancelled an input (-2 for a refused top-up confirmation).
int customerPurchase();
int customerPurchaseId();
int customerBalance();
int customerMobileCharge();
int customerMobileChargeAction(int choice);
int customerMobileChargeCommon(int voucher, int titleMessage);
int customerMobileChargeVoucher(int operatorRow);
int customerMobileChargeTopup(int operatorRow);
int customerBillPayment();

// After doTransaction returned r: nothing for an outcome the driver could not store (it said so
// and reversed it), the link failure message (failureMessage for failureMs), or the receipts and
// then the advice of an approval (only once the row says it was printed) or the final status of a
// refusal. The advice's result, r, or RESULT_NOT_STORED.
int customerCompleteTransaction(int r, int receiptKind, int failureMessage, int failureMs);
// The PIN was not entered: the cancel message, and the dialog's result.
int customerPinRefused(int pinResult);

#endif
