// The factory reset of a terminal that still owes the host a reversal, against a real
// acquirer-sim: the reversal is sent first, or, while it cannot be, nothing is reset.
#include <gtest/gtest.h>

#include <sdk.h>

#include <cstring>
#include <string>

#include "../transaction/host_fixture.h"
#include "../ui/ui_fixture.h"
#include "menus/support_menu.h"
#include "security/pinpad.h"
#include "transaction/recovery.h"

namespace {

std::string iniValue(const char* section, const char* key) {
  char value[64] = {0};
  getIniKeyValue(FILE_SETTING, section, key, value, sizeof value);
  return value;
}

class FactoryReset : public hosttest::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    loggedOnWithoutRows();
    updateSettingKeyValue("MISC", "DefualtIp", "127.0.0.1");
    updateSettingKeyValue("MISC", "DefualtPort", "9999");
    replaceIniKeyValue(FILE_SETTING, "MISC", "MerchantPass", "1111");
    readSettingFile();
  }

  int reset() {
    termsdk::display::reset();
    termsdk::input::setScript(uitest::keys("E"));
    return supportTELMdefualtConfiguration();
  }
};

// Broke: the reset deleted the owed row (the card stayed charged) and wrote GPRS keys the link
// never reads, and said "done".
TEST_F(FactoryReset, AnOwedReversalIsSentFirstOrNothingIsReset) {
  // A purchase the host approved and holds whose answer never reached its row: a reversal is owed.
  heldPurchaseAt(TS_REQUEST_RECIEVE, "", 2);
  const int owedRows = getTransactionCount();

  // The host cannot be reached: refused, and everything stays as it was.
  pointLinkAt(1);
  EXPECT_LT(reset(), 0);
  EXPECT_EQ(uitest::rowText(2), uitest::message(91));
  EXPECT_EQ(getTransactionCount(), owedRows);
  EXPECT_TRUE(getLastTransaction() == SDK_DB_OK && currentTransaction.Status < TS_REQUEST_SUCCEED_FINALIZED);
  EXPECT_EQ(iniValue("GPRS", "GprsPort"), "1");
  EXPECT_EQ(iniValue("MISC", "MerchantPass"), "1111");
  EXPECT_EQ(checkForceLogon(), 0) << "the working keys were cleared";
  expectLedger("consistent open=1 confirmed=0 reversed=0");

  // The host is back: the reversal goes, then the reset.
  pointLinkAt(sim.host.port);
  EXPECT_EQ(reset(), 0);
  EXPECT_EQ(uitest::rowText(2), uitest::message(61));
  expectLedger("consistent open=0 confirmed=0 reversed=1");
  EXPECT_EQ(getTransactionCount(), 0);
  EXPECT_EQ(iniValue("GPRS", "GprsIp"), "127.0.0.1");
  EXPECT_EQ(iniValue("GPRS", "GprsPort"), "9999");
  EXPECT_STREQ(setting.GprsPort, "9999");
  EXPECT_EQ(iniValue("MISC", "MerchantPass"), "30716");
  EXPECT_EQ(checkForceLogon(), 1);
}

// A terminal whose setting.ini has no factory address keeps the host address it has rather than
// an empty one the link cannot use; the rest of the reset goes on.
TEST_F(FactoryReset, WithoutAFactoryAddressTheHostAddressStays) {
  updateSettingKeyValue("MISC", "DefualtIp", "");
  const std::string address = iniValue("GPRS", "GprsIp");
  ASSERT_FALSE(address.empty());
  EXPECT_EQ(reset(), 0);
  EXPECT_EQ(iniValue("GPRS", "GprsIp"), address);
  EXPECT_EQ(iniValue("GPRS", "GprsPort"), "9999");
  EXPECT_EQ(iniValue("MISC", "MerchantPass"), "30716");
}

}  // namespace
