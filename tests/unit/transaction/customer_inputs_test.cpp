// The customer's inputs before a service reaches the host: zero amounts asked again, identifiers
// with their leading zeros dropped, phone numbers that are no mobile number refused, cancels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/terminal.h"
#include "transaction/bill_info.h"
#include "transaction/customer_inputs.h"
#include "transaction/mobile_charge.h"
#include "../ui/ui_fixture.h"

namespace {

namespace in = termsdk::input;

// Counts only the beeps of kind 1 since the last call. Taking the events drains the queue, so
// every other event is dropped as well.
int errorBeeps() {
  int n = 0;
  for (const std::string& e : termsdk::takeDeviceEvents())
    if (e.find("\"event\":\"beep\"") != std::string::npos && e.find("\"kind\":1") != std::string::npos) ++n;
  return n;
}

class CustomerInputs : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    setting.Language = LANGUAGE_ENGLISH;
    // Discards the events produced during setup, so each test counts only its own beeps.
    termsdk::takeDeviceEvents();
  }
};

TEST_F(CustomerInputs, PurchaseAmount) {
  struct Case { const char* keys; int result; const char* amount; };
  const Case cases[] = {
      {"15000E", 0, "15000"},
      {"0E000E15000E", 0, "15000"},   // a zero amount is asked again
      {"0EC", -1, ""},
      {"", -1, ""},                   // time-out
      {"999999999999E", 0, "999999999999"},
  };
  for (const Case& c : cases) {
    in::setScript(uitest::keys(c.keys));
    char amount[PURCHASE_AMOUNT_MAX_DIGITS + 1] = "";
    EXPECT_EQ(askPurchaseAmount(3, amount), c.result) << c.keys;
    if (c.result == 0) {
      EXPECT_STREQ(amount, c.amount) << c.keys;
    }
  }
  // After the dialogs, row 1 still holds messages 4 and 5 joined by a hyphen.
  EXPECT_EQ(uitest::rowText(1), uitest::message(4) + "-" + uitest::message(5));
}

TEST_F(CustomerInputs, BillIdentifiers) {
  struct Case { const char* keys; int result; const char* bill; const char* payment; };
  const Case cases[] = {
      {"00091744422E1234558E", 0, "91744422", "1234558"},
      // Five digits pass the dialog; the bill check refuses them later.
      {"12327E0001234559E", 0, "12327", "1234559"},
      {"1234E", -1, "", ""},                       // four digits: the dialog does not confirm
      {"91744422EC", -1, "", ""},
      {"C", -1, "", ""},
  };
  for (const Case& c : cases) {
    in::setScript(uitest::keys(c.keys));
    char bill[BILL_ID_MAX_LENGTH + 1] = "";
    char payment[BILL_ID_MAX_LENGTH + 1] = "";
    EXPECT_EQ(askBillIdentifiers(bill, payment), c.result) << c.keys;
    if (c.result == 0) {
      EXPECT_STREQ(bill, c.bill) << c.keys;
      EXPECT_STREQ(payment, c.payment) << c.keys;
    }
  }
}

TEST_F(CustomerInputs, PhoneNumber) {
  struct Case { const char* keys; int result; const char* phone; int errorBeeps; };
  // A number is accepted only with 11 digits starting 09. Each refusal sounds one error beep and
  // asks again, and the beep count is checked even when the dialog ends in -1.
  const Case cases[] = {
      {"09121234567E", 0, "09121234567", 0},
      {"00121234567E09351234567E", 0, "09351234567", 1},   // not 09: refused, asked again
      {"19121234567E91212345678E09201234567E", 0, "09201234567", 2},
      {"0912123456E", -1, "", 0},                           // ten digits do not confirm
      {"0912C", -1, "", 0},
  };
  for (const Case& c : cases) {
    in::setScript(uitest::keys(c.keys));
    char phone[PHONE_NUMBER_LENGTH + 1] = "";
    EXPECT_EQ(askPhoneNumber(74, phone), c.result) << c.keys;
    if (c.result == 0) {
      EXPECT_STREQ(phone, c.phone) << c.keys;
    }
    EXPECT_EQ(errorBeeps(), c.errorBeeps) << c.keys;
  }
}

TEST_F(CustomerInputs, PurchaseIdAndTopupConfirmation) {
  in::setScript(uitest::keys("0012345E"));
  char id[PURCHASE_ID_MAX_DIGITS + 1] = "";
  EXPECT_EQ(askPurchaseId(id), 0);
  EXPECT_STREQ(id, "12345");
  in::setScript(uitest::keys("1C"));
  EXPECT_EQ(askPurchaseId(id), -1);

  struct Case { const char* keys; int result; };
  // A stray digit before E still confirms, while a time-out returns -2, the same result as a
  // cancel.
  for (const Case& c : {Case{"E", 0}, Case{"C", -2}, Case{"5E", 0}, Case{"", -2}}) {
    in::setScript(uitest::keys(c.keys));
    EXPECT_EQ(askTopupConfirmation(), c.result) << c.keys;
  }
}

TEST_F(CustomerInputs, AmountRowWithSeparators) {
  // Leading zeros are removed and thousands are grouped with commas, so 000000015000 appears as
  // 15,000 followed by message 5.
  showAmountRow("000000015000", 1);
  EXPECT_EQ(uitest::rowText(1), "15,000 " + uitest::message(5));
}

}  // namespace
