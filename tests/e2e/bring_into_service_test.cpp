// A fresh terminal taken into service from the keypad alone, as support staff do it, against a
// running acquirer-sim: F1, 3, the support code, the configuration list, the terminal identity
// with the host's address and port, then the initial configuration (default keys, link, logon).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "in_service.h"

namespace {

using paytest::contains;

std::string uiMessage(int number) { return paytest::uiMessage(number, 0); }

class BringIntoService : public ::testing::Test {
 protected:
  paytest::TerminalProcess terminal{PAYTERM_BINARY};
  paytest::Keypad keys{terminal};
  paytest::TempDir simDir{"payterm-e2e-sim"};   // the acquirer's ledger and log

  void press(const std::string& key) { keys.press(key); }
  void type(const std::string& digits) { keys.type(digits); }
  void waitFor(const std::string& text, int ms = 20000) {
    std::string screen = terminal.command("wait " + text + " " + std::to_string(ms));
    ASSERT_TRUE(contains(screen, "\"ok\":true")) << "waiting for [" << text << "]: " << screen;
  }
  bool traced(const std::string& text, int tries = 200) {
    for (int i = 0; i < tries; ++i) {
      if (contains(terminal.readFile("trace.log"), text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};

TEST_F(BringIntoService, KeysAloneFromAFreshRootToUsableKeys) {
  paytest::AcquirerSim sim(simDir / "ledger.db");   // the sample configuration, free loopback ports
  ASSERT_GT(sim.port, 0);
  terminal.start(20);
  waitFor("G3QMR");

  press("F1");
  waitFor(uiMessage(41));   // the main menu's support row
  press("3");
  waitFor(uiMessage(124));   // the support password
  type("57094");
  press("ENTER");
  waitFor(uiMessage(87));    // the support menu's configuration row
  press("3");
  waitFor(uiMessage(344));
  press("1");

  waitFor(uiMessage(347));
  type("12345678");
  press("ENTER");
  waitFor(uiMessage(348));
  type("123456789012345");
  press("ENTER");
  waitFor(uiMessage(175));
  press("ENTER");            // the address stays 127.0.0.1
  waitFor(uiMessage(176));
  for (int i = 0; i < 5; ++i) press("BACKSPACE");
  type(std::to_string(sim.port));
  press("ENTER");
  ASSERT_TRUE(traced("supportTELMTotalConfiguration: TerminalNo[12345678] MerchantNo[123456789012345]"));

  // Back in the support menu once the notice is gone (a key pressed during it would end it).
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  waitFor(uiMessage(41));
  press("3");
  waitFor(uiMessage(346));
  press("4");
  ASSERT_TRUE(traced("ConfigurationInitial: link[1] logon[0] checkForceLogon[0]", 600))
      << sim.log();

  std::string log = sim.log();
  EXPECT_TRUE(contains(log, "term=12345678 mti=0800")) << log;
  EXPECT_TRUE(contains(log, "rc=00")) << log;
  EXPECT_FALSE(contains(log, "MAC check failed")) << log;
}

}  // namespace
