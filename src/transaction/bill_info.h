// Utility bills: the check digits of the bill and payment identifiers, the organisation a bill
// belongs to, and the amount the payment identifier carries.
#ifndef PAYTERM_TRANSACTION_BILL_INFO_H
#define PAYTERM_TRANSACTION_BILL_INFO_H

#include <cstddef>

#define BILL_ID_MIN_LENGTH 6
#define BILL_ID_MAX_LENGTH 13
// out of getBillInfo: the amount in rials as digits (at most 8 + 3 of them).
#define BILL_AMOUNT_TEXT_SIZE 16
#define BILL_LOGO_PATH_SIZE 64

// 1 when the last digit of an all-digit text is the check digit of the digits before it
// (weights 2, 3, 4, 5, 6, 7, 2, ... from the second-last digit; 0 for a remainder of 0 or 1,
// otherwise 11 minus the remainder); 0 otherwise, and for a text that is not all digits.
int billCheckDigitOk(const char* digits);

// The organisation of a bill by its identifier's second-last digit: its name message and logo.
// The mobile operator's logo for a cellphone bill comes from the operator code inside the bill
// identifier. -1 for a bill identifier too short to carry one or a digit outside the table.
int billOrganisation(const char* billId, int* nameMessage, const char** logo);

// Checks both identifiers (6 to 13 digits; the bill identifier, the payment identifier without
// its last digit, and the two one after the other each carry a valid check digit) and fills the
// organisation name (its capacity nameSize), the amount in rials (BILL_AMOUNT_TEXT_SIZE bytes:
// the payment identifier without its last five digits, followed by "000") and the logo path
// (BILL_LOGO_PATH_SIZE bytes). The organisation digit 0 to 9, or -1 for invalid identifiers.
int getBillInfo(const char* billId, const char* paymentId, char* organisationName, size_t nameSize,
                char* amount, char* logo);

#endif
