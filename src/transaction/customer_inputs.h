// What the customer types before a service goes to the host: amounts, identifiers, the phone
// number and the top-up confirmation. Each draws its own prompt and gives -1 when the customer
// cancelled or let the dialog time out.
#ifndef PAYTERM_TRANSACTION_CUSTOMER_INPUTS_H
#define PAYTERM_TRANSACTION_CUSTOMER_INPUTS_H

#define PURCHASE_AMOUNT_MAX_DIGITS 12
#define PURCHASE_ID_MAX_DIGITS 19
#define CUSTOMER_INPUT_WAIT_MS 30000

// The purchase amount under the given title (1 to 12 digits; a zero amount is asked again) into
// amount of PURCHASE_AMOUNT_MAX_DIGITS + 1 bytes. 0 or -1.
int askPurchaseAmount(int titleMessage, char* amount);
// Clears rows 1 to 4 and shows the amount with separators and the currency on row 1.
void showAmountRow(const char* amount, int row);
// The payment identifier of a purchase (1 to 19 digits) into id of PURCHASE_ID_MAX_DIGITS + 1
// bytes. 0 or -1.
int askPurchaseId(char* id);
// The bill and payment identifiers (5 to 13 digits each, leading zeros dropped) into buffers of
// BILL_ID_MAX_LENGTH + 1 bytes. 0 or -1.
int askBillIdentifiers(char* billId, char* paymentId);
// The phone number of a top-up: 11 digits beginning with 09, asked again (after an error beep)
// while it is not one. phone holds PHONE_NUMBER_LENGTH + 1 bytes. 0 or -1.
int askPhoneNumber(int titleMessage, char* phone);
// Waits for ENTER on the top-up summary: 0 confirmed, -2 refused or timed out.
int askTopupConfirmation();

#endif
