// A parameter download from the shortcut menu of a terminal in service. The management server's
// address is wrong at first: the download says why it failed and changes nothing. Support staff
// put the right port in through the support menu; the server then gives this terminal a profile that
// switches bill payment off and changes the merchant password, and the terminal applies it,
// restarts, and its customer menu follows.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "in_service.h"
#include "tms/tms_wire.h"

namespace {

using paytest::contains;

class ParameterDownload : public paytest::InService {
 protected:
  void SetUp() override {
    // The management client's settings name a port nobody listens on.
    beforeStart = [this](paytest::InService&) {
      for (const char* file : {"/mtd0/res/mnginit.ini", "/mtd0/res/mnglocal.ini"}) {
        const std::string path = terminal.root() + file;
        paytest::setIniKey(path, "GPRS", "server1", "127.0.0.1");
        paytest::setIniKey(path, "GPRS", "port1", std::to_string(closedPort()));
      }
    };
    InService::SetUp();
  }

  static int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
  }

  void waitFor(int message) {
    ASSERT_FALSE(keys.waitFor(paytest::literal(paytest::uiMessage(message)), 10000).empty())
        << "waiting for " << paytest::uiMessage(message) << ": " << terminal.command("screen");
  }

  // F7 (pressed again if the idle screen was still being drawn), the download, and Enter.
  void download() {
    std::string shortcuts;
    for (int i = 0; i < 3 && shortcuts.empty(); ++i) {
      keys.press("F7");
      shortcuts = keys.waitFor(paytest::literal(paytest::uiMessage(50)), 3000);
    }
    ASSERT_FALSE(shortcuts.empty()) << terminal.command("screen");
    keys.press("1");
    waitFor(314);
    keys.press("ENTER");
  }

  std::string customerMenu() {
    terminal.command("swipe " + std::string(paytest::kDemoTrack2));
    std::string menu = keys.waitFor(paytest::uiMessage(36), 10000);
    press('C');
    EXPECT_TRUE(backToIdle());
    return menu;
  }
};

TEST_F(ParameterDownload, FailsClearlyThenAppliesTheProfileThatSwitchesBillPaymentOff) {
  ASSERT_GT(sim->tmsPort, 0);
  ASSERT_EQ(sim->admin("tms-set e2e 01000014=0 05000001=4321"), "ok\n");
  ASSERT_EQ(sim->admin("tms-use 12345678 e2e"), "ok\n");
  const std::string billPayment = paytest::uiMessage(34);
  ASSERT_TRUE(contains(customerMenu(), billPayment));

  // The server cannot be reached: the screen says so and why, and the terminal goes back to idle.
  terminal.command("events");
  ASSERT_NO_FATAL_FAILURE(download());
  std::string failed = keys.waitFor(paytest::literal(paytest::uiMessage(7)), 10000);
  EXPECT_TRUE(contains(failed, "server unreachable")) << failed;
  ASSERT_TRUE(backToIdle()) << terminal.command("screen");
  EXPECT_FALSE(contains(terminal.command("events"), "reboot"));

  // The support menu's item 2: the first server's address kept, its port typed, a second server.
  keys.press("F1");
  waitFor(41);
  keys.press("3");
  waitFor(124);
  keys.type("57094");
  keys.press("ENTER");
  waitFor(54);
  keys.press("2");
  waitFor(286);
  keys.press("ENTER");
  waitFor(287);
  for (int i = 0; i < 11; ++i) keys.press("BACKSPACE");
  keys.type(std::to_string(sim->tmsPort));
  keys.press("ENTER");
  waitFor(211);
  keys.press("ENTER");
  waitFor(287);
  keys.type("9999");
  keys.press("ENTER");
  waitFor(54);   // back in the support menu
  EXPECT_EQ(terminal.readFile("mtd0/res/mnglocal.ini"), terminal.readFile("mtd0/res/mnginit.ini"));
  for (int i = 0; i < 3 && keys.waitFor("G3QMR", 500).empty(); ++i) keys.press("CANCEL");
  ASSERT_TRUE(backToIdle()) << terminal.command("screen");

  ASSERT_NO_FATAL_FAILURE(download());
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

namespace {

// A parameter file left behind (a download whose restart never came) whose third entry is broken:
// start-up applies the two before it, deletes the file, restarts and reaches the idle screen.
class PendingParameterFile : public paytest::InService {
 protected:
  void SetUp() override {
    beforeStart = [this](paytest::InService&) {
      std::string file, reason;
      ASSERT_TRUE(termsdk::tms::buildParamFile({{"01000014", "0"}, {"05000001", "4321"}, {"01000013", "0"}}, file,
                                               reason));
      file[34 + 2 * 8 + 2] = 9;   // the third label's length
      std::ofstream(terminal.root() + "/mtd0/app/TmsDownAppParam", std::ios::binary) << file;
    };
    InService::SetUp();
  }
};

TEST_F(PendingParameterFile, StartUpAppliesWhatPrecedesABrokenEntryAndReachesIdle) {
  EXPECT_TRUE(traced("ParseTmsParam[0]"));
  EXPECT_TRUE(traced("no parameter file"));   // the start after the restart
  EXPECT_FALSE(std::filesystem::exists(terminal.root() + "/mtd0/app/TmsDownAppParam"));
  const std::string settings = terminal.readFile("mtd0/res/setting.ini");
  EXPECT_TRUE(contains(settings, "\nSupportBillPayment=0\n")) << settings;
  EXPECT_TRUE(contains(settings, "\nMerchantPass=4321\n")) << settings;
  EXPECT_TRUE(contains(settings, "\nSupportBalance=1\n")) << settings;
}

}  // namespace
