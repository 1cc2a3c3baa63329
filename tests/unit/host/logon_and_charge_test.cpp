// Merchant data of the logon answer into the saved configuration, and the mobile charge amounts.
#include <gtest/gtest.h>

#include <sdk.h>

#include <cstring>
#include <string>

#include "host/private_data.h"
#include "storage/database.h"
#include "terminal_root.h"
#include "record/transaction_record.h"

TEST(LogonAnswer, MerchantDataIsConvertedCutAndSaved) {
  paytest::terminalRoot();
  ASSERT_EQ(loadDb(0), 0);
  readConfig();
  std::strcpy(config.MerchantPhone, "old phone");
  std::strcpy(config.TerminalNo, "12345678");
  updateConfig();

  // A postal code longer than its 32-byte field is cut, not overrun.
  std::string postal(40, '9');
  std::string field48 = "08ADD9220A2F208MCN94909290" "11MPN02188776655" "40SH0" + postal +
                        "03XYZabc";
  extractLogonBit48(field48.c_str());

  std::memset(&config, 0, sizeof config);
  readConfig();
  EXPECT_STREQ(config.MerchantAddress, "ب د");
  EXPECT_STREQ(config.MerchantName, "پابا");
  EXPECT_STREQ(config.MerchantPhone, "02188776655");
  EXPECT_EQ(std::string(config.MerchantPostalCode), postal.substr(0, 31));
  EXPECT_STREQ(config.TerminalNo, "12345678");  // untouched fields survive the re-read
}

TEST(MobileCharge, AmountAndProductCode) {
  struct Case {
    int kind, choice;
    int32_t companyId;
    const char* price;
    const char* voucherCode;
  } cases[] = {
      {2, 3, 9935, "50000", "9937"},
      {2, 1, 9920, "10000", "9921"},
      {2, 6, 9912, "500000", "9914"},
      {2, 2, 1234, "20000", "keep"},  // unknown operator: the code stays
      {1, 4, 9935, "100000", "9935"},
      {1, 7, 9912, "0", "9912"},      // no such amount row
      {1, 0, 9920, "0", "9920"},
  };
  for (const auto& c : cases) {
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
    std::strcpy(currentTransaction.Price, "000000099999");
    std::strcpy(currentTransaction.voucherCode, "keep");
    currentTransaction.companyId = c.companyId;
    EXPECT_EQ(setPriceTELM(c.kind, c.choice), 0);
    EXPECT_STREQ(currentTransaction.Price, c.price) << c.kind << "/" << c.choice;
    EXPECT_STREQ(currentTransaction.voucherCode, c.voucherCode) << c.kind << "/" << c.choice;
  }
}
