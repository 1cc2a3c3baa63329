// The customer services up to the PIN: every input cancelled returns to the idle screen with its
// result, and bad bill identifiers are refused on screen, before the driver is reached.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "record/transaction_record.h"
#include "transaction/customer.h"
#include "ui/menu.h"
#include "../ui/ui_fixture.h"

namespace {

namespace in = termsdk::input;

class CustomerServices : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    setting.Language = LANGUAGE_ENGLISH;
    setting.SupportTopupCharge = 1;
    setting.SupportVoucherCharge = 1;
    initMenus();
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
  }
};

TEST_F(CustomerServices, CancelledAtEachInput) {
  struct Case { const char* why; int (*service)(); const char* keys; int result; };
  const Case cases[] = {
      {"purchase amount", customerPurchase, "12C", -1},
      {"purchase amount, zero then cancel", customerPurchase, "0EC", -1},
      {"purchase amount left to time out", customerPurchase, "", -1},
      {"purchase-with-identifier amount", customerPurchaseId, "C", -1},
      {"payment identifier of a purchase", customerPurchaseId, "15000EC", -1},
      {"bill identifier", customerBillPayment, "C", -1},
      {"payment identifier of a bill", customerBillPayment, "91744422EC", -1},
      {"mobile charge kind", customerMobileCharge, "C", -1},
      {"top-up operator", customerMobileCharge, "1C", -1},
      {"top-up amount", customerMobileCharge, "11C", -1},
      {"voucher amount", customerMobileCharge, "23C", -1},
      {"top-up phone number", customerMobileCharge, "112C", -1},
      {"top-up confirmation refused", customerMobileCharge, "11209121234567EC", -2},
  };
  for (const Case& c : cases) {
    in::setScript(uitest::keys(c.keys));
    EXPECT_EQ(c.service(), c.result) << c.why;
    EXPECT_EQ(in::scriptLeft(), 0u) << c.why;
  }
}

// What the top-up confirmation shows and what it leaves in the record.
TEST_F(CustomerServices, TopupSummary) {
  // Top-up, third operator, its fifth row (the amounts number from 20,000): 500,000.
  in::setScript(uitest::keys("13509201234567EC"));
  EXPECT_EQ(customerMobileCharge(), -2);
  EXPECT_STREQ(currentTransaction.Price, "500000");
  EXPECT_STREQ(currentTransaction.voucherCode, "9921");
  EXPECT_STREQ(currentTransaction.CellphonNumber, "09201234567");
  EXPECT_EQ(std::string(currentTransaction.companyName), uitest::message(77));
  EXPECT_EQ(uitest::rowText(1), uitest::message(77) + " 500,000 " + uitest::message(5));
  EXPECT_EQ(uitest::rowText(2), "09201234567");
}

// The first operator does not sell 500,000: its amount menu has four rows, so a fifth key does
// nothing and the menu waits.
TEST_F(CustomerServices, FiveHundredThousandOnlyForTheThirdOperator) {
  in::setScript(uitest::keys("115C"));
  EXPECT_EQ(customerMobileCharge(), -1);
  EXPECT_EQ(currentTransaction.Price[0], '\0');
  in::setScript(uitest::keys("114C"));   // its fourth row is 200,000
  EXPECT_EQ(customerMobileCharge(), -1);
  EXPECT_STREQ(currentTransaction.Price, "200000");
}

TEST_F(CustomerServices, BadBillIdentifiersRefusedBeforeTheHost) {
  struct Case { const char* why; const char* keys; };
  const Case cases[] = {
      {"5-digit bill identifier", "12327E1234559E"},
      {"wrong check digit", "91744423E1234558E"},
      {"payment identifier of another bill", "55123411E1234558E"},
  };
  for (const Case& c : cases) {
    termsdk::display::reset();
    in::setScript(uitest::keys(c.keys));
    EXPECT_EQ(customerBillPayment(), -1) << c.why;
    EXPECT_EQ(uitest::rowText(2), uitest::message(266)) << c.why;
    EXPECT_EQ(currentTransaction.Price[0], '\0') << c.why;
    EXPECT_EQ(currentTransaction.Status, 0) << c.why;
  }
}

TEST_F(CustomerServices, UnknownChoiceDoesNothing) {
  EXPECT_EQ(customerMenuAction(0), 0);
  EXPECT_EQ(customerMenuAction(7), 0);
  EXPECT_EQ(customerMobileChargeAction(3), 0);
}

}  // namespace
