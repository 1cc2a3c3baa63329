// Staff passwords driven key by key: the dialog's results, the trimmed merchant password, the
// manager password of both releases and the hour it changes at, the support lockout kept in
// setting.ini, and the password change with its length limits. No password may reach the trace.
#include <gtest/gtest.h>

#include <sdk.h>

#include <cstdio>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "../ui/ui_fixture.h"
#include "calendar/calendar.h"
#include "core/settings.h"
#include "security/passwords.h"

namespace {

using uitest::keys;
namespace in = termsdk::input;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string iniValue(const char* section, const char* key) {
  char value[64] = {0};
  getIniKeyValue(FILE_SETTING, section, key, value, sizeof value);
  return value;
}

void setClock(int year, int month, int day, int hour, int minute, int second) {
  int value[6] = {year, month, day, hour, minute, second};
  ASSERT_EQ(setRtcDateTime(value), SDK_OK);
}

class Passwords : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    updateSettingKeyValue("MISC", "SupportUserLock", "0");
    updateSettingKeyValue("MISC", "SupportUserFailedTimes", "0");
    replaceIniKeyValue(FILE_SETTING, "MISC", "MerchantPass", "30716");
    readSettingFile();
  }
  // Runs f with the keys queued.
  template <typename F>
  int withKeys(const std::string& k, F f) {
    in::setScript(keys(k));
    return f();
  }
};

TEST(PasswordTrim, BothEndsOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"30716", "30716"}, {" 30716", "30716"}, {"30716 \t\r\n\v\f", "30716"}, {"\t 307 16 \n", "307 16"},
      {"   ", ""},        {"", ""},
  };
  for (const auto& c : cases) {
    char text[32];
    std::snprintf(text, sizeof text, "%s", c.in);
    trimPassword(text);
    EXPECT_STREQ(text, c.out) << "[" << c.in << "]";
  }
}

TEST_F(Passwords, DialogResultsAndTrimmedMerchantPassword) {
  // A stored password with spaces around it (as a hand-edited file may hold) still opens the menu.
  std::snprintf(setting.MerchantPass, sizeof setting.MerchantPass, " 30716  ");
  const struct {
    const char* keys;
    int result;
  } cases[] = {{"30716E", 0}, {"30717E", PASSWORD_WRONG}, {"C", -1}, {"307C", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(withKeys(c.keys, [] { return checkMerchantPassword(); }), c.result) << c.keys;
}

TEST_F(Passwords, ManagerPasswordOfBothReleases) {
  const int at1059[6] = {24, 3, 5, 10, 59, 59};
  const int at1100[6] = {24, 3, 5, 11, 0, 0};
  const struct {
    const char* serial;
    const int* when;
    bool serialAndDay;
    const char* password;
  } cases[] = {
      {"G3D000000001", at1059, false, "010310"},
      {"G3D000000001", at1100, false, "010311"},   // the hour changed: another password
      {"G3D000000001", at1100, true, "000105"},    // the earlier release: last four and the day
      {"7", at1059, false, "70310"},               // a serial shorter than two characters
  };
  for (const auto& c : cases) {
    char out[MANAGER_PASSWORD_SIZE];
    managerPasswordAt(c.serial, c.when, c.serialAndDay, out);
    EXPECT_STREQ(out, c.password) << c.serial;
  }
}

TEST_F(Passwords, ManagerPasswordFollowsTheClockAndNeverReachesTheTrace) {
  std::snprintf(setting.SerialNo, sizeof setting.SerialNo, "G3D000000001");
  setClock(24, 3, 5, 10, 59, 58);
  char before[MANAGER_PASSWORD_SIZE];
  getManagerPassTELM(setting.SerialNo, before);
  EXPECT_STREQ(before, "010310");
  EXPECT_EQ(withKeys("010310E", [] { return checkManagerPassword(); }), 0);
  setClock(24, 3, 5, 11, 0, 1);
  EXPECT_EQ(withKeys("010310E", [] { return checkManagerPassword(); }), PASSWORD_WRONG);
  EXPECT_EQ(withKeys("010311E", [] { return checkManagerPassword(); }), 0);
  std::string trace = readFile(paytest::rootPath("trace.log"));
  EXPECT_NE(trace.find("ManagerPass[****]"), std::string::npos);
  EXPECT_EQ(trace.find("010311"), std::string::npos);
}

TEST_F(Passwords, SupportLockout) {
  setClock(24, 3, 5, 10, 0, 0);
  // The first three wrong passwords only raise the count.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(withKeys("11111E", [] { return checkSupportPassword(); }), PASSWORD_WRONG);
    EXPECT_EQ(iniValue("MISC", "SupportUserFailedTimes"), std::to_string(i));
    EXPECT_EQ(iniValue("MISC", "SupportUserLock"), "0");
  }
  // The fourth sets the lock one hour ahead and keeps the count.
  EXPECT_EQ(withKeys("11111E", [] { return checkSupportPassword(); }), PASSWORD_WRONG);
  std::string lock = iniValue("MISC", "SupportUserLock");
  EXPECT_EQ(lock.substr(0, 8), "24030511") << lock;
  EXPECT_EQ(iniValue("MISC", "SupportUserFailedTimes"), "3");

  // Locked: not even the right password is asked for; the queued keys stay unread.
  EXPECT_EQ(withKeys("57094E", [] { return checkSupportPassword(); }), -1);
  EXPECT_EQ(iniValue("MISC", "SupportUserLock"), lock);

  // Once the lock lies in the past it is cleared before the attempt, even a cancelled one.
  setClock(24, 3, 5, 11, 30, 0);
  EXPECT_EQ(withKeys("C", [] { return checkSupportPassword(); }), -1);
  EXPECT_EQ(iniValue("MISC", "SupportUserLock"), "0");
  EXPECT_EQ(iniValue("MISC", "SupportUserFailedTimes"), "3");

  // The right password clears the count.
  EXPECT_EQ(withKeys("57094E", [] { return checkSupportPassword(); }), 0);
  EXPECT_EQ(iniValue("MISC", "SupportUserFailedTimes"), "0");
  EXPECT_EQ(setting.SupportUserFailedTimes, 0);
}

TEST(SupportLock, ActiveOnlyWhenTwelveDigitsAndLater) {
  const struct {
    const char* lock;
    const char* now;
    bool active;
  } cases[] = {
      {"240305110000", "240305100000", true}, {"240305100000", "240305100000", false},
      {"240305095959", "240305100000", false}, {"0", "240305100000", false},
      {"2403051100", "240305100000", false},  {"", "240305100000", false},
  };
  for (const auto& c : cases) EXPECT_EQ(supportLockActive(c.lock, c.now), c.active) << c.lock;
}

TEST_F(Passwords, MerchantPasswordChange) {
  const struct {
    const char* keys;
    int result;
    const char* stored;   // setting.ini afterwards
  } cases[] = {
      // Three digits cannot be confirmed: Enter is refused, the cancel ends the first entry.
      {"123EC", -3, "30716"},
      {"4444E5555E", -5, "30716"},
      {"4444EC", -4, "30716"},
      {"12345678E12345678E", 1, "12345678"},
      {"4321E4321E", 1, "4321"},
  };
  for (const auto& c : cases) {
    int result = withKeys(c.keys, [] { return merchantChangePass(); });
    if (c.result > 0) {
      EXPECT_GT(result, 0) << c.keys;
      EXPECT_STREQ(setting.MerchantPass, c.stored) << c.keys;
    } else {
      EXPECT_EQ(result, c.result) << c.keys;
    }
    EXPECT_EQ(iniValue("MISC", "MerchantPass"), c.stored) << c.keys;
  }
  std::string trace = readFile(paytest::rootPath("trace.log"));
  EXPECT_EQ(trace.find("12345678"), std::string::npos) << "a new password reached the trace";
  EXPECT_NE(trace.find("newPass[****]"), std::string::npos);
}

// Broke: with setting.ini not written the change showed success and kept the new password in
// memory, and the old one came back at the next start.
TEST_F(Passwords, ChangeNotWrittenShowsTheFailureAndKeepsTheOldPassword) {
  const std::string file = paytest::rootPath("mtd0/res/setting.ini");
  ASSERT_EQ(chmod(file.c_str(), 0400), 0);
  const struct {
    const char* name;
    std::function<int()> change;
    const char* key;
    const char* field;
  } cases[] = {
      {"merchant", [] { return merchantChangePass(); }, "MerchantPass", setting.MerchantPass},
      {"supervisor", [] { return supervisorMenuChangePass(); }, "SupervisorPass", setting.SupervisorPass},
  };
  for (const auto& c : cases) {
    const std::string before = iniValue("MISC", c.key);
    ASSERT_EQ(std::string(c.field), before) << c.name;
    termsdk::display::reset();
    EXPECT_LT(withKeys("4321E4321E", c.change), 0) << c.name;
    EXPECT_EQ(uitest::rowText(2), uitest::message(62)) << c.name;
    EXPECT_EQ(std::string(c.field), before) << c.name;
    EXPECT_EQ(iniValue("MISC", c.key), before) << c.name;
  }
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
}

}  // namespace
