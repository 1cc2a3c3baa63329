// Bill identifiers: check digits, organisations and their logos, amounts, and the identifiers
// refused before anything is sent. The identifiers were worked out by hand from the weights.
#include <gtest/gtest.h>

#include <string>

#include "core/messages.h"
#include "transaction/bill_info.h"
#include "../ui/ui_fixture.h"

namespace {

// With the weights 2 to 7 applied from the second-last digit leftwards and then restarting at 2,
// these cases expect the check digit to be 11 minus the weighted sum mod 11. For 91744422 the
// digits 9174442 give 2·2+4·3+4·4+4·5+7·6+1·7+9·2 = 119; 119 mod 11 = 9 and 11 − 9 = 2, the last
// digit.
TEST(BillCheckDigit, WeightsFromTheSecondLastDigit) {
  struct Case { const char* digits; int ok; };
  const Case cases[] = {
      {"1234560", 1},         // remainder 1: check digit 0
      {"7777779", 1},
      {"12345678903", 1},     // the weights start again after 7
      {"12345678913", 0},
      {"91744422", 1},
      {"91744423", 0},
      {"1232", 0},
      {"9174442A", 0},        // not all digits
      {"", 0},
      {"7", 0},
  };
  // The returned flag is compared as an int, so a result must be exactly 1 for a pass and 0 for a
  // refusal, not just non-zero.
  for (const Case& c : cases) EXPECT_EQ(billCheckDigitOk(c.digits), c.ok) << c.digits;
}

// The expected names are read with uitest::message, so the name tests run under the UI fixture.
class BillInfo : public uitest::UiTest {};

// The organisation is the second-last digit of the bill identifier: 91744422 gives 2 and 22222201
// gives 0. Organisations 6 and 7 share message 263 and the municipality logo.
TEST_F(BillInfo, OrganisationAmountAndLogo) {
  struct Case {
    const char* bill;
    const char* payment;
    int organisation;
    int nameMessage;
    const char* amount;
    const char* logo;
  };
  // The amount is the payment identifier without its last five digits, followed by three zeros.
  // For example, 1234567890180 keeps 12345678 and yields 12345678000.
  const Case cases[] = {
      // A 7-digit payment identifier beginning with 12: 12 000 rials.
      {"91744422", "1234558", 2, 259, "12000", "/mtd0/res/bill_electricity.bmp"},
      {"91744422", "123438", 2, 259, "1000", "/mtd0/res/bill_electricity.bmp"},
      {"91744422", "1000050", 2, 259, "10000", "/mtd0/res/bill_electricity.bmp"},
      {"91744422", "1234567890180", 2, 259, "12345678000", "/mtd0/res/bill_electricity.bmp"},
      {"22222201", "1234551", 0, 284, "12000", "/mtd0/res/bill_municipality.bmp"},
      {"55123411", "1234550", 1, 258, "12000", "/mtd0/res/bill_water.bmp"},
      {"777777734", "1234550", 3, 260, "12000", "/mtd0/res/bill_gas.bmp"},
      {"1234567841", "1234557", 4, 261, "12000", "/mtd0/res/bill_telephone.bmp"},
      // Cellphone bills: the operator code three places before the end picks the logo.
      {"4430158", "1234551", 5, 262, "12000", "/mtd0/res/mciLogo.bmp"},
      {"1293559", "1234557", 5, 262, "12000", "/mtd0/res/mtnLogo.bmp"},
      {"8892458", "1234556", 5, 262, "12000", "/mtd0/res/rightelLogo.bmp"},
      {"11111157", "1234551", 5, 262, "12000", "/mtd0/res/bill_cellphone.bmp"},
      {"666666666", "1234556", 6, 263, "12000", "/mtd0/res/bill_municipality.bmp"},
      {"33333374", "1234552", 7, 263, "12000", "/mtd0/res/bill_municipality.bmp"},
      {"44444488", "1234558", 8, 264, "12000", "/mtd0/res/bill_tax.bmp"},
      {"55555591", "1234553", 9, 265, "12000", "/mtd0/res/bill_police.bmp"},
      {"123420", "1234551", 2, 259, "12000", "/mtd0/res/bill_electricity.bmp"},   // 6 digits, the least
      {"1234567890125", "1234558", 2, 259, "12000", "/mtd0/res/bill_electricity.bmp"},
  };
  for (const Case& c : cases) {
    // Each case gets fresh empty buffers, so a result left over from the previous case cannot make
    // this one pass.
    char name[MESSAGE_TEXT_SIZE] = "";
    char amount[BILL_AMOUNT_TEXT_SIZE] = "";
    char logo[BILL_LOGO_PATH_SIZE] = "";
    EXPECT_EQ(getBillInfo(c.bill, c.payment, name, sizeof name, amount, logo), c.organisation) << c.bill;
    EXPECT_EQ(std::string(name), uitest::message(c.nameMessage)) << c.bill;
    EXPECT_STREQ(amount, c.amount) << c.bill << "/" << c.payment;
    EXPECT_STREQ(logo, c.logo) << c.bill;
  }
}

TEST_F(BillInfo, InvalidIdentifiersAreRefused) {
  struct Case { const char* why; const char* bill; const char* payment; };
  // The payment identifier's second-last digit checks the digits before it: 12345 gives 5. Its
  // last digit changes with the bill, so 123455 ends in 8 after 91744422 but in 0 after 55123411.
  const Case cases[] = {
      {"5-digit bill identifier with a right check digit", "12327", "1234559"},
      {"payment identifier of 3 digits", "91744422", "197"},
      {"payment identifier of 14 digits", "91744422", "12345678901250"},
      {"wrong bill check digit", "91744423", "1234558"},
      {"wrong check digit inside the payment identifier", "91744422", "1234568"},
      {"payment identifier of another bill", "55123411", "1234558"},
      {"letters in the bill identifier", "9174442A", "1234558"},
      {"letters in the payment identifier", "91744422", "12345A8"},
      {"empty bill identifier", "", "1234558"},
  };
  for (const Case& c : cases) {
    char name[MESSAGE_TEXT_SIZE] = "untouched";
    char amount[BILL_AMOUNT_TEXT_SIZE] = "untouched";
    char logo[BILL_LOGO_PATH_SIZE] = "untouched";
    // A refused pair must leave the amount buffer as it was, which shows that nothing is written
    // before the check fails.
    EXPECT_LT(getBillInfo(c.bill, c.payment, name, sizeof name, amount, logo), 0) << c.why;
    EXPECT_STREQ(amount, "untouched") << c.why;
  }
  // A null bill identifier with null output buffers and a zero size must be refused with a
  // negative result rather than dereferenced.
  EXPECT_LT(getBillInfo(nullptr, "1234558", nullptr, 0, nullptr, nullptr), 0);
}

// A short caller buffer gets the name cut on a character boundary, never an overrun.
TEST_F(BillInfo, NameCutToTheCallersBuffer) {
  char name[6];
  char amount[BILL_AMOUNT_TEXT_SIZE];
  char logo[BILL_LOGO_PATH_SIZE];
  ASSERT_EQ(getBillInfo("91744422", "1234558", name, sizeof name, amount, logo), 2);
  std::string full = uitest::message(259);
  // rfind at position 0 matches only at the start, so this checks that the cut name is a prefix of
  // the full message.
  EXPECT_EQ(full.rfind(name, 0), 0u);
  // The length must stay below the buffer size so that the terminator still fits.
  EXPECT_LT(std::string(name).size(), sizeof name);
}

}  // namespace
