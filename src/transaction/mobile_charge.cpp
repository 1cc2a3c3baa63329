// Mobile charge data: operators and amounts as tables, so that a new operator or price is a row.
#include "transaction/mobile_charge.h"

#include <cstdio>
#include <cstring>

#include "record/transaction_record.h"
#include "trace/trace.h"

namespace {

// Rows hold the name message, company id, logo, top-up code, voucher code and last offered amount
// row. So operators 1 and 2 sell 20,000 to 200,000 and operator 3 also sells 500,000.
const MobileOperator kOperators[MOBILE_OPERATOR_COUNT] = {
    {75, 9912, "/mtd0/res/mciLogo.bmp", "9914", "9912", 5},
    {76, 9935, "/mtd0/res/mtnLogo.bmp", "9937", "9935", 5},
    {77, 9920, "/mtd0/res/rightelLogo.bmp", "9921", "9920", 6},
};

// Row 1 (10,000) is listed but never offered.
const long long kAmounts[CHARGE_AMOUNT_COUNT] = {10000, 20000, 50000, 100000, 200000, 500000};
constexpr int kFirstOfferedRow = 2;

}  // namespace

// The menu row is 1-based, so row 1 maps to index 0.
const MobileOperator* mobileOperator(int row) {
  if (row < 1 || row > MOBILE_OPERATOR_COUNT) return nullptr;
  return &kOperators[row - 1];
}

long long chargeAmountRials(int row) {
  if (row < 1 || row > CHARGE_AMOUNT_COUNT) return 0;
  return kAmounts[row - 1];
}

// For example, operator 3 with amount row 6 gives 1, but operator 1 with row 6 gives 0 because its
// last row is 5.
int isChargeAmountOffered(int operatorRow, int amountRow) {
  const MobileOperator* op = mobileOperator(operatorRow);
  return op && amountRow >= kFirstOfferedRow && amountRow <= op->lastAmountRow ? 1 : 0;
}

// The check comes first so that a refused row leaves Price, voucherCode and companyId untouched.
// For example, operator 2, amount row 3, voucher 0 sets "50000", "9937" and 9935.
int setPriceTELM(int operatorRow, int amountRow, int voucher) {
  if (!isChargeAmountOffered(operatorRow, amountRow)) {
    TRACE("setPriceTELM::operator[%d] does not sell amount row[%d]", operatorRow, amountRow);
    return -1;
  }
  const MobileOperator* op = mobileOperator(operatorRow);
  char price[sizeof currentTransaction.Price];
  std::snprintf(price, sizeof price, "%lld", chargeAmountRials(amountRow));
  setField(currentTransaction.Price, price);
  setField(currentTransaction.voucherCode, voucher ? op->voucherCode : op->topupCode);
  currentTransaction.companyId = op->companyId;
  TRACE("setPriceTELM::Price[%s] voucherCode[%s]", currentTransaction.Price, currentTransaction.voucherCode);
  return 0;
}

// A null pointer, a wrong length or a missing "09" prefix gives 0 before the digit scan. For
// example, "09121234567" gives 1 and "0912123456a" gives 0.
int isMobileNumber(const char* number) {
  if (!number || std::strlen(number) != PHONE_NUMBER_LENGTH || std::strncmp(number, "09", 2) != 0) return 0;
  for (const char* p = number; *p; ++p)
    if (*p < '0' || *p > '9') return 0;
  return 1;
}
