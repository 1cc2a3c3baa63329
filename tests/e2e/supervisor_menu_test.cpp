// The supervisor menu on the real payterm: the customer-copy choice with its mark, the account
// shares edited into ibans.ini, and which rows the menu-control switches leave visible.
#include <gtest/gtest.h>

#include <string>

#include "staff_fixture.h"

namespace {

using staff::contains;
using staff::iniValue;

constexpr int kCustomerCopy = 127;
constexpr int kShares = 68;
constexpr int kOn = 166;
constexpr int kEnabled = 168;
constexpr int kDisabled = 169;
constexpr int kChangePassword = 201;
constexpr int kSimRegistration = 321;

// A main account and two sub accounts: 60, 30 and 10 percent.
const char* const kThreeAccounts =
    "[Main IBAN]\nIBAN=IR820540102680020817909002\nBankNameFa=بانک نمونه\nBankNameEn=Sample Bank\n"
    "SharePercent=60\nIbanType=1\n"
    "[Sub IBAN 1]\nIBAN=IR820540102680020817901111\nBankNameFa=بانک دوم\nBankNameEn=Second Bank\n"
    "SharePercent=30\nIbanType=2\n"
    "[Sub IBAN 2]\nIBAN=IR820540102680020817902222\nBankNameFa=بانک سوم\nBankNameEn=Third Bank\n"
    "SharePercent=10\nIbanType=2\n";

class SupervisorMenu : public staff::Staff {
 protected:
  void SetUp() override {
    beforeStart = [this](paytest::InService&) { terminal.writeFile("mtd0/res/ibans.ini", kThreeAccounts); };
    Staff::SetUp();
  }
  std::string shares() { return terminal.readFile("mtd0/res/ibans.ini"); }
};

// Each choice is written and announced, and the next opening marks the state just written.
TEST_F(SupervisorMenu, CustomerCopyChoiceWritesAndMarksTheState) {
  ASSERT_TRUE(openSupervisor());
  struct Case {
    char key;
    const char* marked;   // the row marked when the choice opens
    const char* written;
    int notice;
  };
  const Case cases[] = {{'1', "2. On  *", "0", kDisabled}, {'2', "1. Off *", "1", kEnabled}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    ASSERT_TRUE(choose(kCustomerCopy));
    ASSERT_TRUE(see(kOn)) << screen();
    EXPECT_TRUE(seeMarked(c.marked)) << screen();
    size_t from = mark();
    press(c.key);
    EXPECT_TRUE(noticed(from, c.notice)) << trace().substr(from);
    EXPECT_EQ(setting("RECEIT", "SupervisorCustomerReceit"), c.written);
    ASSERT_TRUE(see(staff::kSupervisorFirstRow));
  }
  EXPECT_TRUE(leave(staff::kSupervisorFirstRow));
}

// A sub account's new share moves the difference to the main account; a share the main account
// cannot give leaves the file as it was.
TEST_F(SupervisorMenu, SharesAtOriginAreEditedIntoTheAccountsFile) {
  ASSERT_TRUE(openSupervisor());
  ASSERT_TRUE(choose(kShares));
  ASSERT_FALSE(keys.waitFor("Second Bank-1111-%30").empty()) << screen();
  struct Case {
    char row;
    const char* typed;
    const char* main;
    const char* second;
    const char* third;
    const char* settled;   // the trace line after which the file stays as it is
  };
  const Case cases[] = {{'2', "50", "40", "50", "10", "writeIbans::count[3]"},
                        {'3', "99", "40", "50", "10", "chageSharePercents::account[2] share[99] result[-1]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    size_t from = mark();
    press(c.row);
    keys.type(c.typed);
    press('E');
    ASSERT_TRUE(tracedAfter(from, c.settled)) << trace().substr(from);
    const std::string file = shares();
    EXPECT_EQ(iniValue(file, "Main IBAN", "SharePercent"), c.main) << file;
    EXPECT_EQ(iniValue(file, "Sub IBAN 1", "SharePercent"), c.second) << file;
    EXPECT_EQ(iniValue(file, "Sub IBAN 2", "SharePercent"), c.third) << file;
  }
  ASSERT_FALSE(keys.waitFor("Second Bank-1111-%50").empty()) << screen();
  press('C');
  EXPECT_TRUE(leave(staff::kSupervisorFirstRow));
}

// The support engineer's SIM row needs registration asked for and the GPRS link, as setting.ini
// says when the support code is taken (the login reads the file again).
TEST_F(SupervisorMenu, SimRowFollowsTheSwitchAndTheLink) {
  struct Case {
    const char* sim;
    const char* link;   // 0 GPRS, 1 Wi-Fi
    bool shown;
  };
  const Case cases[] = {{"1", "0", true}, {"1", "1", false}, {"0", "0", false}};
  const std::string ini = terminal.root() + "/mtd0/res/setting.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("sim ") + c.sim + " link " + c.link);
    paytest::setIniKey(ini, "MenuControl", "SupportSimCardRegister", c.sim);
    paytest::setIniKey(ini, "MISC", "HostConnectionType", c.link);
    ASSERT_TRUE(openSupport());
    EXPECT_EQ(rowOf(kSimRegistration), c.shown ? 4 : 0) << screen();
    EXPECT_EQ(rowOf(57), c.shown ? 6 : 5) << screen();
    ASSERT_TRUE(leave(staff::kSupportFirstRow));
  }
}

// The share row follows its switch; the rows after it close up.
TEST_F(SupervisorMenu, ShareRowFollowsItsSwitch) {
  const std::string ini = terminal.root() + "/mtd0/res/setting.ini";
  for (const char* share : {"1", "0"}) {
    SCOPED_TRACE(std::string("share ") + share);
    terminal.stop();
    paytest::setIniKey(ini, "MenuControl", "SupportShareAtOrigin", share);
    terminal.start(timeScale);
    ASSERT_TRUE(backToIdle()) << screen();
    const bool shown = share[0] == '1';
    ASSERT_TRUE(openSupervisor());
    EXPECT_EQ(rowOf(kShares), shown ? 4 : 0) << screen();
    EXPECT_EQ(rowOf(kChangePassword), shown ? 5 : 4) << screen();
    ASSERT_TRUE(leave(staff::kSupervisorFirstRow));
  }
}

}  // namespace
