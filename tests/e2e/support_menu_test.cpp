// The support menu on the real payterm against the real acquirer-sim: its lock after wrong codes,
// every entry with what it writes to setting.ini, device.ini (the clock), the database and the
// printer, every dialog cancelled or left to time out, and the factory reset followed by a new
// initial configuration and a purchase, also with the power cut in the middle of the reset.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "staff_fixture.h"

namespace {

using paytest::Step;
using staff::contains;
using staff::iniValue;
using staff::kCancelled;
using staff::kFailed;
using staff::kSuccessful;
using staff::kSupportFirstRow;

constexpr int kConfiguration = 87;
constexpr int kSimRegistration = 321;
constexpr int kSystemTime = 56;
constexpr int kDatePrompt = 13;
constexpr int kTimePrompt = 80;
constexpr int kReceipts = 57;
constexpr int kMerchantCopy = 128;
constexpr int kAutoMerchantCopy = 170;
constexpr int kEnabled = 168;
constexpr int kDisabled = 169;
constexpr int kResetPasswords = 202;
constexpr int kMerchantPassword = 58;
constexpr int kSupervisorPassword = 171;
constexpr int kSupportLock = 184;
constexpr int kConfirmReset = 172;
constexpr int kKcvTicket = 298;
constexpr int kFactoryReset = 345;
constexpr int kFactoryConfirm = 350;
constexpr int kInitialConfiguration = 346;
constexpr int kCustomerCopyHeader = 127;
constexpr int kMerchantCopyHeader = 128;

class SupportMenu : public staff::Staff {
 protected:
  // The row count of the database as `paytool db dump` lists them.
  size_t storedCount() {
    static const std::regex row("TS_[A-Z_0-9]+");
    const std::string rows = storedRows();
    return static_cast<size_t>(std::distance(std::sregex_iterator(rows.begin(), rows.end(), row), std::sregex_iterator()));
  }
  // The texts printed after the first `before` tickets, once there are more than `before`.
  std::vector<std::string> ticketsAfter(size_t before) {
    std::vector<std::string> all;
    for (int i = 0; i < 100 && (all = ticketTexts()).size() <= before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(before, all.size())), all.end());
  }
  // The terminal clock as YYMMDDhhmmss, the form of the support lock.
  std::string compactClock(long long aheadSeconds = 0) {
    std::tm tm = staff::terminalClock(deviceText());
    std::time_t t = std::mktime(&tm) + static_cast<std::time_t>(aheadSeconds);
    localtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%y%m%d%H%M%S", &tm);
    return text;
  }
};

// Three recorded failures allowed, the next wrong code locks for an hour; while locked even the
// right code is not asked for; once the clock has passed the lock the right code opens and clears
// both keys.
TEST_F(SupportMenu, WrongCodesLockTheMenuUntilTheLockTimeHasPassed) {
  struct Case {
    const char* failuresBefore;
    const char* failuresAfter;
    bool locks;
  };
  const Case cases[] = {{"0", "1", false}, {"2", "3", false}, {"3", "3", true}};
  const std::string ini = terminal.root() + "/mtd0/res/setting.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("failures before ") + c.failuresBefore);
    paytest::setIniKey(ini, "MISC", "SupportUserFailedTimes", c.failuresBefore);
    const std::string earliest = compactClock(3600);
    size_t from = mark();
    ASSERT_TRUE(enterCode('3', staff::kSupportPrompt, "11111"));
    ASSERT_TRUE(tracedAfter(from, "checkSupportPassword [")) << trace().substr(from);
    ASSERT_TRUE(backToIdle());
    EXPECT_EQ(setting("MISC", "SupportUserFailedTimes"), c.failuresAfter);
    const std::string lock = setting("MISC", "SupportUserLock");
    if (!c.locks) {
      EXPECT_EQ(lock, "0");
      continue;
    }
    ASSERT_EQ(lock.size(), 12u) << lock;
    EXPECT_GE(lock, earliest);
    EXPECT_LE(lock, compactClock(3600 + 60));

    // Locked: message 185 and the lock's time instead of the code.
    from = mark();
    keys.press("F1");
    ASSERT_TRUE(see(staff::kMainMenuTitle));
    press('3');
    EXPECT_TRUE(tracedAfter(from, "support menu locked until [" + lock + "]")) << trace().substr(from);
    ASSERT_TRUE(backToIdle());
    EXPECT_FALSE(contains(trace().substr(from), "checkSupportPassword [")) << "the code was asked for";
  }

  // Two hours later the lock has passed.
  std::tm later = staff::terminalClock(deviceText());
  std::time_t t = std::mktime(&later) + 2 * 3600;
  localtime_r(&t, &later);
  char clock[20];
  std::strftime(clock, sizeof clock, "%Y%m%d%H%M%S", &later);
  ASSERT_TRUE(contains(terminal.command(std::string("clock ") + clock), "\"ok\":true"));
  ASSERT_TRUE(openSupport());
  EXPECT_EQ(setting("MISC", "SupportUserLock"), "0");
  EXPECT_EQ(setting("MISC", "SupportUserFailedTimes"), "0");
  EXPECT_TRUE(leave(kSupportFirstRow));
}

// The date and time dialog proposes the clock; what is confirmed becomes the clock, and hour 24,
// which the editor lets through, is refused with nothing changed.
TEST_F(SupportMenu, SystemTimeSetsTheClockOrRefusesHourTwentyFour) {
  struct Case {
    const char* name;
    const char* dateKeys;   // after the proposed date; B is Backspace
    const char* timeKeys;
    int notice;
    int day;                // the clock's day afterwards, 0 for today
    int hour;               // -1: the clock as it was
  };
  const Case cases[] = {
      {"the first of the month at 10:20:30", "BB01", "BBBBBBBB102030", kSuccessful, 1, 10},
      {"hour 24", "", "BBBBBBBB240000", kFailed, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string offsetBefore = iniValue(deviceText(), "CLOCK", "OffsetSeconds");
    const std::tm before = staff::terminalClock(deviceText());
    ASSERT_TRUE(openSupport());
    ASSERT_TRUE(choose(kSystemTime));
    ASSERT_TRUE(see(kDatePrompt)) << screen();
    for (const char* k = c.dateKeys; *k; ++k) *k == 'B' ? keys.press("BACKSPACE") : press(*k);
    size_t from = mark();
    press('E');
    ASSERT_TRUE(see(kTimePrompt)) << screen();
    for (const char* k = c.timeKeys; *k; ++k) *k == 'B' ? keys.press("BACKSPACE") : press(*k);
    press('E');
    EXPECT_TRUE(noticed(from, c.notice)) << trace().substr(from);
    ASSERT_TRUE(leave(kSupportFirstRow));
    if (c.hour < 0) {
      EXPECT_EQ(iniValue(deviceText(), "CLOCK", "OffsetSeconds"), offsetBefore);
      continue;
    }
    const std::tm after = staff::terminalClock(deviceText());
    EXPECT_EQ(after.tm_year, before.tm_year);
    EXPECT_EQ(after.tm_mon, before.tm_mon);
    EXPECT_EQ(after.tm_mday, c.day ? c.day : before.tm_mday);
    EXPECT_EQ(after.tm_hour, c.hour);
  }
}

class PersianSupportMenu : public SupportMenu {
 protected:
  void SetUp() override {
    language = 0;
    settings.push_back({"MISC", "Language", "0"});
    SupportMenu::SetUp();
  }
};

// In Persian the proposed date is the Solar Hijri one: kept as it is, it is today's date.
TEST_F(PersianSupportMenu, SystemTimeKeepsTheSolarHijriDate) {
  const std::tm before = staff::terminalClock(deviceText());
  ASSERT_TRUE(openSupport());
  ASSERT_TRUE(choose(kSystemTime));
  ASSERT_TRUE(see(kDatePrompt)) << screen();
  size_t from = mark();
  press('E');
  ASSERT_TRUE(see(kTimePrompt)) << screen();
  for (int i = 0; i < 8; ++i) keys.press("BACKSPACE");
  keys.type("102030");
  press('E');
  EXPECT_TRUE(noticed(from, kSuccessful)) << trace().substr(from);
  ASSERT_TRUE(leave(kSupportFirstRow));
  const std::tm after = staff::terminalClock(deviceText());
  EXPECT_EQ(after.tm_year, before.tm_year);
  EXPECT_EQ(after.tm_yday, before.tm_yday);
  EXPECT_EQ(after.tm_hour, 10);
}

// The merchant copy and its printing without asking: the first choice marked as it stands, the
// second only when the copy is on, both written together; with the copy off a purchase prints the
// customer's copy alone.
TEST_F(SupportMenu, MerchantCopyChoices) {
  struct Case {
    const char* keys;     // the first choice, then the second when it is asked
    const char* marked;   // the first choice's marked row as it opens
    const char* copy;
    const char* autoPrint;
    std::vector<int> notices;
  };
  const Case cases[] = {
      {"21", "2. On  *", "1", "0", {kEnabled, kDisabled}},
      {"1", "2. On  *", "0", "0", {kDisabled}},
      {"22", "1. Off *", "1", "1", {kEnabled, kEnabled}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_TRUE(openSupport());
    ASSERT_TRUE(choose(kReceipts));
    ASSERT_TRUE(see(kMerchantCopy)) << screen();
    EXPECT_TRUE(seeMarked(c.marked)) << screen();
    size_t from = mark();
    press(c.keys[0]);
    if (c.keys[1]) {
      ASSERT_TRUE(see(kAutoMerchantCopy)) << screen();
      press(c.keys[1]);
    }
    ASSERT_TRUE(tracedAfter(from, "support entry 6 supportMenuManageReceipt[")) << trace().substr(from);
    EXPECT_EQ(noticesAfter(from), c.notices);
    EXPECT_EQ(setting("RECEIT", "SupportMerchantReceit"), c.copy);
    EXPECT_EQ(setting("RECEIT", "SupportMerchantAutoPrint"), c.autoPrint);
    ASSERT_TRUE(leave(kSupportFirstRow));

    if (std::string(c.copy) == "0") {
      const size_t before = ticketTexts().size();
      ASSERT_EQ(purchase("12000"), "");
      const std::vector<std::string> printed = ticketsAfter(before);
      ASSERT_EQ(printed.size(), 1u);
      EXPECT_TRUE(contains(printed[0], text(kCustomerCopyHeader))) << printed[0];
      EXPECT_FALSE(contains(printed[0], text(kMerchantCopyHeader))) << printed[0];
    }
  }
}

class ChangedPasswordsSupportMenu : public SupportMenu {
 protected:
  void SetUp() override {
    settings.push_back({"MISC", "MerchantPass", "11111"});
    settings.push_back({"MISC", "SupervisorPass", "22222"});
    SupportMenu::SetUp();
  }
};

// The support engineer resets the merchant and supervisor passwords, not the support lock; the
// reset password opens its menu at once.
TEST_F(ChangedPasswordsSupportMenu, ResetsOfTheMerchantAndTheSupervisor) {
  struct Case {
    int item;
    const char* merchant;
    const char* supervisor;
  };
  const Case cases[] = {{kMerchantPassword, "30716", "22222"}, {kSupervisorPassword, "30716", "48263"}};
  ASSERT_TRUE(openSupport());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_TRUE(choose(kResetPasswords));
    ASSERT_TRUE(see(kSupervisorPassword)) << screen();
    EXPECT_EQ(rowOf(kMerchantPassword), 1) << screen();
    EXPECT_EQ(rowOf(kSupervisorPassword), 2) << screen();
    EXPECT_EQ(rowOf(kSupportLock), 0) << screen();
    ASSERT_TRUE(choose(c.item));
    ASSERT_TRUE(see(kConfirmReset)) << screen();
    size_t from = mark();
    press('E');
    EXPECT_TRUE(noticed(from, kSuccessful)) << trace().substr(from);
    EXPECT_EQ(setting("MISC", "MerchantPass"), c.merchant);
    EXPECT_EQ(setting("MISC", "SupervisorPass"), c.supervisor);
    ASSERT_TRUE(see(kSupportFirstRow));
  }
  ASSERT_TRUE(leave(kSupportFirstRow));
  EXPECT_TRUE(openSupervisor()) << "the supervisor's reset password";
  ASSERT_TRUE(leave(staff::kSupervisorFirstRow));
}

// The key check values ticket of the configuration list: the four keys of a terminal in service.
TEST_F(SupportMenu, KeyCheckValuesTicket) {
  ASSERT_TRUE(openSupport());
  ASSERT_TRUE(choose(kConfiguration));
  const size_t before = ticketTexts().size();
  ASSERT_TRUE(choose(kKcvTicket));
  const std::vector<std::string> printed = ticketsAfter(before);
  ASSERT_EQ(printed.size(), 1u);
  const std::string& ticket = printed[0];
  EXPECT_TRUE(contains(ticket, "KCV INFO")) << ticket;
  for (const char* key : {"MASTER", "MAC", "PIN", "DATA"})
    EXPECT_TRUE(std::regex_search(ticket, std::regex(std::string("\n") + key + " +[0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}\n")))
        << key << "\n" << ticket;
  EXPECT_FALSE(std::regex_search(ticket, std::regex("\nMAC +00-00-00\n"))) << "a terminal in service has a MAC key";
  EXPECT_TRUE(leave(kSupportFirstRow));
}

class SimBoundSupportMenu : public SupportMenu {
 protected:
  void SetUp() override {
    settings.push_back({"MenuControl", "SupportSimCardRegister", "1"});
    SupportMenu::SetUp();
  }
};

// On GPRS with registration asked for, the row is there and binds the inserted SIM; the terminal
// then transacts.
TEST_F(SimBoundSupportMenu, RegistrationBindsTheInsertedSim) {
  ASSERT_TRUE(openSupport());
  size_t from = mark();
  ASSERT_TRUE(choose(kSimRegistration));
  ASSERT_TRUE(tracedAfter(from, "supportMenuRegisterSimCard: registered[8998235000123456789]")) << trace().substr(from);
  EXPECT_EQ(setting("GPRS", "SimCardId"), "8998235000123456789");
  EXPECT_EQ(setting("GPRS", "Operator"), "mtnirancell");
  EXPECT_EQ(setting("MISC", "HostConnectionType"), "0");
  EXPECT_EQ(iniValue(terminal.readFile("mtd0/res/mnginit.ini"), "COMMUNICATE", "mode"), "0");
  ASSERT_TRUE(leave(kSupportFirstRow));
  ASSERT_EQ(purchase("13000"), "");
  EXPECT_EQ(sim->requests("0200").size(), 1u) << sim->log();
}

// Every dialog of every entry cancelled or left to time out: message 60 and nothing written.
TEST_F(SupportMenu, CancelledOrTimedOutDialogsWriteNothing) {
  struct Case {
    const char* name;
    char menu;                  // '2' supervisor, '3' support
    std::vector<int> path;      // the rows chosen from the menu on
    std::vector<Step> before;   // the dialogs answered first
    int last;                   // the prompt of the dialog left
    bool timeOut;               // left to time out rather than cancelled
  };
  const std::vector<Case> cases = {
      {"customer copy, cancel", '2', {127}, {}, 166, false},
      {"customer copy, time-out", '2', {127}, {}, 166, true},
      {"merchant copy, cancel", '3', {kReceipts}, {}, 166, false},
      {"merchant copy, time-out", '3', {kReceipts}, {}, 166, true},
      {"automatic merchant copy, cancel", '3', {kReceipts}, {{"On", "2"}}, kAutoMerchantCopy, false},
      {"automatic merchant copy, time-out", '3', {kReceipts}, {{"On", "2"}}, kAutoMerchantCopy, true},
      {"date, cancel", '3', {kSystemTime}, {}, kDatePrompt, false},
      {"date, time-out", '3', {kSystemTime}, {}, kDatePrompt, true},
      {"time, cancel", '3', {kSystemTime}, {{"Date", "E"}}, kTimePrompt, false},
      {"time, time-out", '3', {kSystemTime}, {{"Date", "E"}}, kTimePrompt, true},
      {"password list, cancel", '3', {kResetPasswords}, {}, kSupervisorPassword, false},
      {"password list, time-out", '3', {kResetPasswords}, {}, kSupervisorPassword, true},
      {"password confirmation, cancel", '3', {kResetPasswords, kMerchantPassword}, {}, kConfirmReset, false},
      {"password confirmation, time-out", '3', {kResetPasswords, kMerchantPassword}, {}, kConfirmReset, true},
      {"factory reset, cancel", '3', {kConfiguration, kFactoryReset}, {}, kFactoryConfirm, false},
      {"factory reset, time-out", '3', {kConfiguration, kFactoryReset}, {}, kFactoryConfirm, true},
  };
  ASSERT_EQ(purchase("14000"), "") << "a row the factory reset would delete";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int firstRow = c.menu == '2' ? staff::kSupervisorFirstRow : kSupportFirstRow;
    ASSERT_TRUE(c.menu == '2' ? openSupervisor() : openSupport());
    const std::string settingBefore = settingText(), deviceBefore = deviceText(), rowsBefore = storedRows();
    for (int row : c.path) ASSERT_TRUE(choose(row)) << screen();
    for (const Step& s : c.before) {
      ASSERT_FALSE(keys.waitFor(s.screen).empty()) << screen();
      for (const char* k = s.keys; *k; ++k) press(*k);
    }
    ASSERT_TRUE(see(c.last)) << screen();
    size_t from = mark();
    if (!c.timeOut) press('C');
    EXPECT_TRUE(noticed(from, kCancelled)) << trace().substr(from);
    ASSERT_TRUE(leave(firstRow));
    EXPECT_EQ(settingText(), settingBefore);
    EXPECT_EQ(deviceText(), deviceBefore);
    EXPECT_EQ(storedRows(), rowsBefore);
  }
}

// The factory reset: passwords, lock and the host's address back to the factory's, every row and
// the working keys gone; the initial configuration then takes the terminal back into service and
// a purchase goes through.
TEST_F(SupportMenu, FactoryResetThenInitialConfigurationAndPurchase) {
  const std::string ini = terminal.root() + "/mtd0/res/setting.ini";
  ASSERT_EQ(purchase("15000"), "");
  ASSERT_EQ(storedCount(), 1u) << storedRows();
  // The support login re-reads the file: only the reset can bring the host's port back.
  paytest::setIniKey(ini, "MISC", "DefualtPort", std::to_string(sim->port));
  paytest::setIniKey(ini, "GPRS", "GprsPort", "1");
  paytest::setIniKey(ini, "MISC", "MerchantPass", "11111");
  paytest::setIniKey(ini, "MISC", "SupervisorPass", "22222");

  ASSERT_TRUE(openSupport());
  ASSERT_TRUE(choose(kConfiguration));
  ASSERT_TRUE(choose(kFactoryReset));
  ASSERT_TRUE(see(kFactoryConfirm)) << screen();
  size_t from = mark();
  press('E');
  ASSERT_TRUE(tracedAfter(from, "supportTELMdefualtConfiguration: transactions deleted[1]")) << trace().substr(from);
  EXPECT_TRUE(noticed(from, kSuccessful));
  const std::string file = settingText();
  EXPECT_EQ(iniValue(file, "MISC", "MerchantPass"), "30716");
  EXPECT_EQ(iniValue(file, "MISC", "SupervisorPass"), "48263");
  EXPECT_EQ(iniValue(file, "MISC", "SupportUserLock"), "0");
  EXPECT_EQ(iniValue(file, "MISC", "SupportUserFailedTimes"), "0");
  EXPECT_EQ(iniValue(file, "GPRS", "GprsIp"), "127.0.0.1");
  EXPECT_EQ(iniValue(file, "GPRS", "GprsPort"), std::to_string(sim->port));
  EXPECT_EQ(storedCount(), 0u) << storedRows();

  ASSERT_TRUE(see(kSupportFirstRow));
  ASSERT_TRUE(choose(kConfiguration));
  const size_t before = ticketTexts().size();
  from = mark();
  ASSERT_TRUE(choose(kInitialConfiguration));
  ASSERT_TRUE(tracedAfter(from, "ConfigurationInitial: link[1] logon[0] checkForceLogon[0]", 20000))
      << trace().substr(from) << sim->log();
  const std::vector<std::string> printed = ticketsAfter(before);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(contains(printed[0], "12345678")) << "the configuration ticket\n" << printed[0];
  ASSERT_TRUE(leave(kSupportFirstRow));

  ASSERT_EQ(purchase("16000"), "");
  EXPECT_EQ(sim->requests("0800").size(), 1u) << sim->log();
  EXPECT_EQ(sim->requests("0200").size(), 2u) << sim->log();
  EXPECT_EQ(storedCount(), 1u) << storedRows();
  EXPECT_TRUE(contains(storedRows(), "16000")) << storedRows();
}

// A factory reset stopped half-way. A setting that cannot be written stops it before any row
// goes (message 62). The power going at its database commit leaves a database that opens and is
// whole and a setting.ini that reads; the terminal starts again and a second reset finishes.
TEST_F(SupportMenu, InterruptedFactoryResetLeavesFilesThatOpen) {
  ASSERT_EQ(purchase("17000"), "");
  ASSERT_EQ(storedCount(), 1u) << storedRows();
  const std::string ini = terminal.root() + "/mtd0/res/setting.ini";
  paytest::setIniKey(ini, "MISC", "MerchantPass", "11111");
  paytest::setIniKey(ini, "MISC", "DefualtPort", std::to_string(sim->port));
  auto confirmReset = [this] {
    return openSupport() && choose(kConfiguration) && choose(kFactoryReset) && see(kFactoryConfirm);
  };

  ASSERT_TRUE(confirmReset()) << screen();
  ASSERT_TRUE(contains(terminal.command("device FAULTS.FailIniWrite 1"), "\"ok\":true"));
  size_t from = mark();
  press('E');
  EXPECT_TRUE(noticed(from, kFailed)) << trace().substr(from);
  terminal.command("device FAULTS.FailIniWrite 0");
  ASSERT_TRUE(leave(kSupportFirstRow));
  EXPECT_EQ(setting("MISC", "MerchantPass"), "11111");
  EXPECT_EQ(storedCount(), 1u) << storedRows();

  ASSERT_TRUE(confirmReset()) << screen();
  ASSERT_TRUE(contains(terminal.command("device FAULTS.CutAtCommit 1"), "\"ok\":true"));
  // A terminal gone with the power is not waited for.
  terminal.command("key ENTER", 500);
  int status = 0;
  ASSERT_TRUE(terminal.exited(&status, 20000)) << "no power cut: " << screen();
  ASSERT_TRUE(WIFSIGNALED(status));

  sqlite3* db = nullptr;
  std::string check = "cannot open";
  if (sqlite3_open_v2((terminal.root() + "/mtd0/app/DataBase.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      check = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  EXPECT_EQ(check, "ok");
  std::string dump;
  EXPECT_EQ(paytest::runCommand(PAYTOOL_BINARY, {"db", "dump", "--root", terminal.root()}, &dump), 0) << dump;
  // The reset had begun: its settings are written whole, the file reads.
  const std::string file = settingText();
  EXPECT_EQ(iniValue(file, "MISC", "SerialNo"), "G3D000000001") << file;
  EXPECT_EQ(iniValue(file, "MISC", "MerchantPass"), "30716") << file;

  // The power comes back, with no fault armed any more.
  paytest::setIniKey(terminal.root() + "/device.ini", "FAULTS", "CutAtCommit", "0");
  terminal.start(timeScale);
  ASSERT_TRUE(backToIdle()) << screen();
  ASSERT_TRUE(confirmReset()) << screen();
  from = mark();
  press('E');
  EXPECT_TRUE(tracedAfter(from, "supportTELMdefualtConfiguration: transactions deleted[1] keys cleared["))
      << trace().substr(from);
  EXPECT_EQ(storedCount(), 0u) << storedRows();
  EXPECT_TRUE(leave(kSupportFirstRow));
}

}  // namespace
