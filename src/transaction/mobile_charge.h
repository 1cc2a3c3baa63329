// Mobile charge: the three operators, the amounts each sells, and the rules of a phone number.
#ifndef PAYTERM_TRANSACTION_MOBILE_CHARGE_H
#define PAYTERM_TRANSACTION_MOBILE_CHARGE_H

#define MOBILE_OPERATOR_COUNT 3
#define CHARGE_AMOUNT_COUNT 6
#define PHONE_NUMBER_LENGTH 11

struct MobileOperator {
  int nameMessage;          // UI message of its name
  int companyId;
  const char* logo;
  const char* topupCode;    // voucherCode of a top-up
  const char* voucherCode;  // voucherCode of a voucher
  int lastAmountRow;        // amount rows 2 to this one are offered
};

// Row 1 to 3 of the operator menu; nullptr outside.
const MobileOperator* mobileOperator(int row);
// Rials of amount row 1 to 6; 0 outside.
long long chargeAmountRials(int row);
// 1 when the operator of that row sells the amount of that row (never row 1).
int isChargeAmountOffered(int operatorRow, int amountRow);
// The chosen amount into currentTransaction.Price (plain decimal text, "20000") and the product
// code into voucherCode (the operator's voucher or top-up code). 0, or -1 for a row the operator
// does not offer (the record is then left as it was).
int setPriceTELM(int operatorRow, int amountRow, int voucher);
// 1 for a mobile number: 11 digits beginning with "09".
int isMobileNumber(const char* number);

#endif
