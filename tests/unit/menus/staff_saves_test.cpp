// Every staff save walked with a storage that refuses its Nth write, N from 1 until the entry runs
// whole, for settings-file saves and for database writes, against a real acquirer-sim (the link
// set-ups bring the link up): a refused write never ends in "Operation successful" but in
// "Operation failed", memory holds what the files hold, and a save of values that belong together
// leaves the file as it was.
#include <gtest/gtest.h>

#include <sdk.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../transaction/host_fixture.h"
#include "../ui/ui_fixture.h"
#include "core/faults.h"
#include "core/ui_message_ids.h"
#include "menus/manager_menu.h"
#include "menus/merchant_menu.h"
#include "menus/password_reset.h"
#include "menus/supervisor_menu.h"
#include "menus/support_menu.h"
#include "security/passwords.h"
#include "tms/tms.h"

namespace {

using termsdk::faults::Countdown;

std::string fileText(const char* terminalPath) {
  std::ifstream in(paytest::rootPath(terminalPath + 1));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFileText(const char* terminalPath, const std::string& text) {
  std::ofstream(paytest::rootPath(terminalPath + 1), std::ios::trunc) << text;
}

// The settings the staff saves touch, as memory holds them.
std::string settingsInMemory() {
  const Setting& s = setting;
  std::ostringstream out;
  out << s.Language << '|' << s.StandbyTimeout << '|' << s.TurnoffTimeout << '|' << s.MerchantPass << '|'
      << s.SupervisorPass << '|' << s.SupportUserLock << '|' << s.SupportUserFailedTimes << '|' << s.DestNii << '|'
      << s.HostConnectionType << '|' << s.SslType << '|' << s.GprsIp << '|' << s.GprsPort << '|' << s.ApnName << '|'
      << s.Operator << '|' << s.WiFiIp << '|' << s.WiFiPort << '|' << s.SupervisorCustomerReceit << '|'
      << s.SupportMerchantReceit << '|' << s.SupportMerchantAutoPrint << '|' << s.SupportPurchase << '|'
      << s.SupportBalance << '|' << s.SupportShareAtOrigin;
  return out.str();
}

struct Entry {
  const char* name;
  std::function<int()> run;
  const char* keys;
  bool wholeOrNothing;   // a refused write leaves setting.ini exactly as it was
  std::function<void()> prepare = [] {};   // before the storage starts refusing
};

class StaffSaves : public hosttest::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    readUiMsgFile();
    ASSERT_FALSE(uitest::message(61).empty());
    ASSERT_EQ(deleteAllTransactions(), 1);
    updateSettingKeyValue("MISC", "DefualtIp", "127.0.0.1");
    updateSettingKeyValue("MISC", "DefualtPort", std::to_string(sim.host.port).c_str());
    updateSettingKeyValue("MISC", "MerchantPass", "1111");
    updateSettingKeyValue("MISC", "SupportUserLock", "0");
    updateSettingKeyValue("MISC", "SupportUserFailedTimes", "0");
    updateSettingKeyValue("MISC", "StandbyTimeout", "3");
    updateSettingKeyValue("MISC", "DestNii", "0300");
    for (const char* key : {"server1", "server2"}) addIniKeyValue(FILE_MNGINIT, "GPRS", key, "127.0.0.1");
    for (const char* key : {"port1", "port2"}) addIniKeyValue(FILE_MNGINIT, "GPRS", key, "18500");
    readSettingFile();
    readTmsSettingFile();
    baseline_ = fileText(FILE_SETTING);
  }

  // Back to the settings every trial starts from.
  void restore() {
    termsdk::faults::arm(Countdown::FailIniWrite, 0);
    termsdk::faults::arm(Countdown::FailDbWrite, 0);
    writeFileText(FILE_SETTING, baseline_);
    readSettingFile();
    readTmsSettingFile();
    pointLinkAt(sim.host.port);
  }

  // One run of the entry with its Nth write of the kind refused; false once the entry ran whole
  // without reaching it.
  bool trial(const Entry& e, Countdown kind, int n) {
    restore();
    e.prepare();
    const std::string before = fileText(FILE_SETTING);
    const long counted = termsdk::faults::counted(kind);
    hosttest::TraceMark mark;
    termsdk::display::reset();
    termsdk::input::setScript(uitest::keys(e.keys));
    termsdk::faults::arm(kind, n);
    e.run();
    termsdk::faults::arm(kind, 0);
    termsdk::input::clearAll();
    const bool refused = termsdk::faults::counted(kind) - counted >= n;
    const std::string trace = mark.since();
    const bool failedShown = trace.find("notice [62]") != std::string::npos || uitest::rowText(2) == uitest::message(62);
    const bool successShown = trace.find("notice [61]") != std::string::npos || uitest::rowText(2) == uitest::message(61);
    if (!refused) {
      EXPECT_FALSE(failedShown) << "ran whole yet said it failed\n" << trace;
      return false;
    }
    EXPECT_TRUE(failedShown) << trace;
    EXPECT_FALSE(successShown) << trace;
    const std::string inMemory = settingsInMemory();
    readSettingFile();
    EXPECT_EQ(inMemory, settingsInMemory()) << "memory holds what setting.ini does not";
    if (e.wholeOrNothing) {
      EXPECT_EQ(fileText(FILE_SETTING), before) << "setting.ini changed by a save that failed";
    }
    return true;
  }

  void walk(const Entry& e) {
    const struct {
      Countdown kind;
      const char* name;
    } kinds[] = {{Countdown::FailIniWrite, "settings-file"}, {Countdown::FailDbWrite, "database"}};
    int refused = 0;
    for (const auto& k : kinds) {
      for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE(std::string(e.name) + ": " + k.name + " write " + std::to_string(n) + " refused");
        if (!trial(e, k.kind, n) || HasFatalFailure()) break;
        ++refused;
      }
    }
    EXPECT_GT(refused, 0) << e.name << " wrote nothing";
    restore();
  }

  std::string baseline_;
};

// The typed port differs from the stored one, so the address is written.
TEST_F(StaffSaves, FullConfiguration) {
  const std::string port = std::to_string(sim.host.port);
  const std::string keys = "EEEBBBBB" + port + "E";
  walk({"full configuration", supportTELMTotalConfiguration, keys.c_str(), false, [] {
          updateSettingKeyValue("GPRS", "GprsPort", "1");
          readSettingFile();
        }});
}

TEST_F(StaffSaves, FactoryReset) { walk({"factory reset", supportTELMdefualtConfiguration, "E", false}); }

TEST_F(StaffSaves, BankLinkSetUp) { walk({"bank link", supportMenuBankCommunication, "1EEE1E", false}); }

TEST_F(StaffSaves, ManagementServerSetUp) {
  walk({"management server", supportMenuTmsCommunication, "EEEE", false});
}

TEST_F(StaffSaves, PasswordAndSwitchSaves) {
  const Entry entries[] = {
      {"support lock reset", [] { return resetPasswords(UI_MSG_RESET_PASSWORDS, &kSupportLockReset, 1); }, "1E", true},
      {"merchant password", merchantChangePass, "2468E2468E", true},
      {"language", merchantChangeLanguage, "2", true},
      {"standby time-out", merchantStandbyTimeout, "B7E", true},
      {"customer copy", supervisorMenuCustomerReceipt, "1", true},
      {"service switches", managerMenuMenuControlSteps, "2121212121EE", false},
  };
  for (const Entry& e : entries) walk(e);
}

// Broke: a wrong password whose count could not be stored was forgotten at the next attempt, so a
// failing storage gave unlimited tries. Now the attempt is counted before it is judged, and one
// that cannot be counted is refused before the password is asked.
TEST_F(StaffSaves, TheSupportLockFailsClosed) {
  restore();
  termsdk::display::reset();
  termsdk::input::setScript(uitest::keys("1111E"));
  termsdk::faults::arm(Countdown::FailIniWrite, 1);
  EXPECT_EQ(checkSupportPassword(), -1);
  termsdk::faults::arm(Countdown::FailIniWrite, 0);
  EXPECT_EQ(uitest::rowText(2), uitest::message(62));
  termsdk::input::clearAll();

  // Nothing was counted for the refused attempt; wrong passwords are counted up to the lock, and an
  // attempt given up at the prompt is no failure.
  for (int attempt = 1; attempt <= SUPPORT_MAX_FAILURES + 1; ++attempt) {
    SCOPED_TRACE(attempt);
    termsdk::display::reset();
    termsdk::input::setScript(uitest::keys("C"));
    EXPECT_EQ(checkSupportPassword(), -1);
    termsdk::display::reset();
    termsdk::input::setScript(uitest::keys("1111E"));
    EXPECT_EQ(checkSupportPassword(), PASSWORD_WRONG);
    termsdk::input::clearAll();
    char count[16] = "";
    getIniKeyValue(FILE_SETTING, "MISC", "SupportUserFailedTimes", count, sizeof count);
    EXPECT_EQ(std::atoi(count), std::min(attempt, SUPPORT_MAX_FAILURES));
  }
  char lock[32] = "";
  getIniKeyValue(FILE_SETTING, "MISC", "SupportUserLock", lock, sizeof lock);
  EXPECT_NE(std::string(lock), "0") << "locked after the fourth wrong password";
}

}  // namespace
