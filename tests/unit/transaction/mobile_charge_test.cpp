// Mobile charge: which amounts each operator sells, what goes into the record, phone numbers.
#include <gtest/gtest.h>

#include <cstring>

#include "record/transaction_record.h"
#include "transaction/mobile_charge.h"

namespace {

TEST(MobileCharge, AmountsOfferedByOperator) {
  // Rows: 10,000 20,000 50,000 100,000 200,000 500,000. 500,000 only for the third operator,
  // 10,000 for none.
  const char* offered[MOBILE_OPERATOR_COUNT] = {"011110", "011110", "011111"};
  // Each character of an operator's string is its row's answer: subtracting '0' turns '1' into 1
  // and '0' into 0, so offered[2][5] gives 1 for operator 3's 500,000.
  for (int op = 1; op <= MOBILE_OPERATOR_COUNT; ++op)
    for (int row = 1; row <= CHARGE_AMOUNT_COUNT; ++row)
      EXPECT_EQ(isChargeAmountOffered(op, row), offered[op - 1][row - 1] - '0') << op << "/" << row;
  // Operator 0, operator 4 and row 7 lie outside the table and must all answer 0.
  EXPECT_EQ(isChargeAmountOffered(0, 2), 0);
  EXPECT_EQ(isChargeAmountOffered(4, 2), 0);
  EXPECT_EQ(isChargeAmountOffered(3, 7), 0);
}

TEST(MobileCharge, PriceAndProductCodeIntoTheRecord) {
  struct Case { int op, row, voucher; const char* price; const char* code; int companyId; };
  // The voucher flag picks the product code while the company stays the operator's: operator 1,
  // row 2 gives 9914 without a voucher and 9912 with one, company 9912 both times.
  const Case cases[] = {
      {1, 2, 0, "20000", "9914", 9912},  {1, 2, 1, "20000", "9912", 9912},
      {2, 4, 0, "100000", "9937", 9935}, {2, 5, 1, "200000", "9935", 9935},
      {3, 6, 0, "500000", "9921", 9920}, {3, 3, 1, "50000", "9920", 9920},
  };
  for (const Case& c : cases) {
    // Zeroed per case, so a field the call leaves unset cannot pass on the previous case's value.
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
    EXPECT_EQ(setPriceTELM(c.op, c.row, c.voucher), 0);
    EXPECT_STREQ(currentTransaction.Price, c.price) << c.op << "/" << c.row;
    EXPECT_STREQ(currentTransaction.voucherCode, c.code) << c.op << "/" << c.row;
    EXPECT_EQ(currentTransaction.companyId, c.companyId);
  }
  // A row the operator does not sell leaves the record alone.
  for (auto [op, row] : {std::pair{1, 6}, std::pair{2, 1}, std::pair{3, 1}, std::pair{9, 2}}) {
    // The sentinel "7" shows that a refused row, operator 9 included, writes no price.
    std::strcpy(currentTransaction.Price, "7");
    EXPECT_EQ(setPriceTELM(op, row, 0), -1);
    EXPECT_STREQ(currentTransaction.Price, "7");
  }
}

TEST(MobileCharge, PhoneNumbers) {
  struct Case { const char* number; int ok; };
  const Case cases[] = {
      {"09121234567", 1}, {"09351234567", 1}, {"00121234567", 0},  // 11 digits, not 09
      {"91212345670", 0}, {"0912123456", 0},  {"091212345678", 0}, {"0912123456a", 0}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(isMobileNumber(c.number), c.ok) << c.number;
  // A null number is refused with 0, like the empty one.
  EXPECT_EQ(isMobileNumber(nullptr), 0);
}

}  // namespace
