// A parameter download from the shortcut menu of a terminal in service: the acquirer's management
// server gives this terminal a profile that switches bill payment off and changes the merchant
// password; the terminal applies it, restarts, and its customer menu follows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "in_service.h"

namespace {

using paytest::contains;

class ParameterDownload : public paytest::InService {
 protected:
  void SetUp() override {
    // The management client's settings name this test's acquirer-sim.
    beforeStart = [this](paytest::InService&) {
      for (const char* file : {"/mtd0/res/mnginit.ini", "/mtd0/res/mnglocal.ini"}) {
        const std::string path = terminal.root() + file;
        paytest::setIniKey(path, "GPRS", "server1", "127.0.0.1");
        paytest::setIniKey(path, "GPRS", "port1", std::to_string(sim->tmsPort));
      }
    };
    InService::SetUp();
  }

  std::string customerMenu() {
    terminal.command("swipe " + std::string(paytest::kDemoTrack2));
    std::string menu = keys.waitFor(paytest::uiMessage(36), 10000);
    press('C');
    EXPECT_TRUE(backToIdle());
    return menu;
  }
};

TEST_F(ParameterDownload, ShortcutFetchesAProfileThatSwitchesBillPaymentOffAndChangesTheMerchantPassword) {
  ASSERT_GT(sim->tmsPort, 0);
  ASSERT_EQ(sim->admin("tms-set e2e 01000014=0 05000001=4321"), "ok\n");
  ASSERT_EQ(sim->admin("tms-use 12345678 e2e"), "ok\n");
  const std::string billPayment = paytest::uiMessage(34);
  ASSERT_TRUE(contains(customerMenu(), billPayment));

  terminal.command("events");
  // F7 opens the shortcut menu; pressed again if the idle screen was still being drawn.
  std::string shortcuts;
  for (int i = 0; i < 3 && shortcuts.empty(); ++i) {
    keys.press("F7");
    shortcuts = keys.waitFor(paytest::literal(paytest::uiMessage(50)), 3000);
  }
  ASSERT_FALSE(shortcuts.empty()) << terminal.command("screen");
  keys.press("1");
  ASSERT_FALSE(keys.waitFor(paytest::literal(paytest::uiMessage(314)), 10000).empty()) << terminal.command("screen");
  keys.press("ENTER");

  ASSERT_TRUE(traced("ParseTmsParam[0]", 20000)) << trace();
  ASSERT_TRUE(traced("/> Support BillPayment[0]"));
  ASSERT_TRUE(traced("/> MerchantPass[****]"));
  EXPECT_FALSE(contains(trace(), "4321"));   // the password never reaches the trace
  std::string events;
  for (int i = 0; i < 100 && !contains(events, "reboot"); ++i) {
    events += terminal.command("events");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(contains(events, "reboot")) << events;
  ASSERT_TRUE(backToIdle()) << terminal.command("screen");
  EXPECT_TRUE(contains(sim->log(), "tms: terminal 12345678 serial G3D000000001 fetched profile e2e (2 parameters)"))
      << sim->log();

  const std::string settings = terminal.readFile("mtd0/res/setting.ini");
  EXPECT_TRUE(contains(settings, "\nSupportBillPayment=0\n")) << settings;
  EXPECT_TRUE(contains(settings, "\nMerchantPass=4321\n")) << settings;
  EXPECT_TRUE(contains(settings, "TmsLastConnectionTime=20")) << settings;
  EXPECT_FALSE(std::filesystem::exists(terminal.root() + "/mtd0/app/TmsDownAppParam"));
  EXPECT_EQ(terminal.readFile("mtd0/res/mnglocal.ini"), terminal.readFile("mtd0/res/mnginit.ini"));

  const std::string menu = customerMenu();
  EXPECT_TRUE(contains(menu, paytest::uiMessage(3))) << menu;   // purchase is still offered
  EXPECT_FALSE(contains(menu, billPayment)) << menu;
}

}  // namespace
