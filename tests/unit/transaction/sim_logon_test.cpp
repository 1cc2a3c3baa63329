// The logon of a terminal bound to its SIM, against a real acquirer-sim: the registration check
// judges the card inserted at the logon, not the one read at start-up.
#include <gtest/gtest.h>

#include <sdk.h>

#include <string>

#include "comm/sim_registration.h"
#include "core/settings.h"
#include "core/terminal.h"
#include "host_fixture.h"
#include "transaction/driver.h"

namespace {

const char* const kRegistered = "8998235000123456789";   // device.ini's SIM.ICCID

class SimLogon : public hosttest::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    termsdk::setDeviceValue("SIM", "Present", "1");
    termsdk::setDeviceValue("SIM", "ICCID", kRegistered);
    termsdk::setDeviceValue("SIM", "Swapped", "0");
    setting.HostConnectionType = LINK_GPRS;
    setting.SupportSimCardRegister = 1;
    std::snprintf(setting.SimCardId, sizeof setting.SimCardId, "%s", kRegistered);
    getOperatorType();   // start-up reads the SIM inserted then
  }
  void TearDown() override {
    termsdk::setDeviceValue("SIM", "Swapped", "0");
    setting.SupportSimCardRegister = 0;
    setting.SimCardId[0] = '\0';
    HostFixture::TearDown();
  }
  int logons() {
    const std::string log = sim.log();
    return hosttest::countOf(log, "mti=0800");
  }
};

// Broke: the logon read the new card but compared the one read at start-up, so a swapped SIM
// logged on.
TEST_F(SimLogon, ASwappedSimIsRefusedBeforeTheLink) {
  const struct {
    const char* swapped;
    int result;
    int logons;
  } cases[] = {
      {"1", -2800, 0},
      {"0", 0, 1},
  };
  for (const auto& c : cases) {
    termsdk::setDeviceValue("SIM", "Swapped", c.swapped);
    int before = logons();
    EXPECT_EQ(doLogon(), c.result) << "swapped " << c.swapped;
    EXPECT_EQ(logons() - before, c.logons) << "swapped " << c.swapped << "\n" << sim.log();
  }
}

}  // namespace
