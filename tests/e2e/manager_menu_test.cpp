// The manager menu on the real payterm in service, driven through its control socket: the guard of
// each release, every entry, and what each leaves in setting.ini and the database. A cancel or a
// time-out at any dialog must leave both as they were.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "display/png.h"
#include "in_service.h"

namespace {

using paytest::contains;
using paytest::setIniKey;
using paytest::uiMessage;

constexpr const char* kSerial = "G3D000004271";
// 14 May 2026, 10:30: the current release's password is the serial's last two characters, the
// month and the hour; 2.1.1's the last four and the day.
constexpr const char* kClock = "20260514103000";
constexpr const char* kPassword = "710510";
constexpr const char* kPassword211 = "427114";
constexpr int kRowHeight = 34;   // pixels of a screen row

// A key of an INI file as the terminal left it; "<missing>" when it is not there.
std::string iniValue(const std::string& path, const std::string& section, const std::string& key) {
  std::ifstream in(path);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') inside = line == "[" + section + "]";
    else if (inside && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "<missing>";
}

// The rows a query gives on the terminal's database, "a|b" per row, one per line; "error: ..."
// when the file does not open or the query fails.
std::string query(const std::string& root, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2((root + "/mtd0/app/DataBase.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "error: cannot open";
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    out = std::string("error: ") + sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const unsigned char* v = sqlite3_column_text(s, i);
        out += (i ? "|" : "") + std::string(v ? reinterpret_cast<const char*>(v) : "");
      }
      out += "\n";
    }
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

std::string execSql(const std::string& root, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string error;
  if (sqlite3_open_v2((root + "/mtd0/app/DataBase.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    error = "cannot open";
  } else {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) error = message ? message : "failed";
    sqlite3_free(message);
  }
  sqlite3_close(db);
  return error;
}

// A purchase that reached the host and got no usable answer: it owes a reversal.
std::string owedRowSql(const std::string& stan) {
  return "INSERT INTO Transaction_T (MTI, ProcessCode, PAN, Price, DateTime, StanNo, Status) VALUES "
         "('0200', '000000', '6037991234567893', '000000120000', '20260514100000', '" + stan + "', 40)";
}

// A message text as a screen pattern that matches it whole (a title, not a row that holds it).
std::string whole(int message) { return "^" + paytest::literal(uiMessage(message)) + "$"; }
// A numbered menu row as the screen model gives it.
std::string menuRow(int position, int message) {
  return "\"text\":\" " + std::to_string(position) + ". " + uiMessage(message) + "\"";
}
std::string rowItem(int row, const std::string& text) {
  return "{\"row\":" + std::to_string(row) + ",\"text\":\"" + text + "\"";
}

// The colour of a screen point in a snapshot, as "r,g,b"; "" when the image cannot be read.
std::string pixel(const std::string& png, int x, int y) {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  if (!termsdk::readRgbPng(png, &width, &height, &rgb) || x >= width || y >= height) return "";
  const size_t at = 3 * (static_cast<size_t>(y) * width + x);
  return std::to_string(rgb[at]) + "," + std::to_string(rgb[at + 1]) + "," + std::to_string(rgb[at + 2]);
}

class ManagerMenu : public paytest::InService {
 protected:
  void SetUp() override {
    // The summaries stay 10 s and a menu 30 s: a tenth of that leaves a loaded machine time to
    // read a screen before it goes.
    timeScale = 10;
    beforeStart = [this](paytest::InService&) { prepare(); };
    paytest::InService::SetUp();
    // The host knows the terminal by its serial number, so the served one stays.
    const std::string serial = iniValue(terminal.root() + "/device.ini", "DEVICE", "SerialNo");
    ASSERT_GE(serial.size(), 2u) << serial;
    password_ = serial.substr(serial.size() - 2) + std::string(kClock).substr(4, 2) + std::string(kClock).substr(8, 2);
  }
  // What a fixture stores or asks of the host before the terminal starts.
  virtual void prepare() {}

  std::string ini() const { return terminal.root() + "/mtd0/res/setting.ini"; }
  std::string setting(const std::string& section, const std::string& key) const { return iniValue(ini(), section, key); }
  std::string screen() { return terminal.command("screen"); }
  bool shows(const std::string& pattern, int ms = 15000) { return !keys.waitFor(pattern, ms).empty(); }
  void keysOf(const std::string& sequence) {
    for (char k : sequence) press(k);
  }

  // From the idle screen into the manager menu.
  void openManager() {
    ASSERT_TRUE(backToIdle()) << screen();
    terminal.command("clock " + std::string(kClock));
    keys.press("F1");
    ASSERT_TRUE(shows(paytest::literal(uiMessage(42)))) << screen();
    keys.press("4");
    ASSERT_TRUE(shows(whole(125))) << screen();
    keys.type(password_);
    keys.press("ENTER");
    ASSERT_TRUE(inManagerMenu()) << screen();
  }
  bool inManagerMenu() { return shows(whole(42)) && contains(screen(), menuRow(5, 202)); }
  // Chooses an entry of the manager menu, which must be in front.
  void choose(int item) {
    ASSERT_TRUE(inManagerMenu()) << screen();
    keys.press(std::to_string(item));
  }

 private:
  std::string password_;
};

// The guard of both releases: the right password opens the menu with its five entries, a wrong one
// and a cancel end at the idle screen.
TEST(ManagerGuard, EachReleaseTakesItsOwnPassword) {
  struct Case {
    const char* binary;
    const char* password;
    const char* wrong;
  };
  const Case cases[] = {{PAYTERM_BINARY, kPassword, kPassword211}, {PAYTERM_211_BINARY, kPassword211, kPassword}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.binary);
    paytest::TerminalProcess terminal(c.binary);
    terminal.writeFile("mtd0/res/setting.ini", "[MISC]\nLanguage=1\n");
    terminal.writeFile("device.ini", std::string("[DEVICE]\nSerialNo=") + kSerial + "\n");
    terminal.start(10);
    paytest::Keypad keys(terminal);
    auto shows = [&](const std::string& pattern) { return !keys.waitFor(pattern, 20000).empty(); };
    struct Attempt {
      const char* typed;   // nullptr: Cancel
      int expected;        // the message or title that must follow
    };
    const Attempt attempts[] = {{nullptr, 60}, {c.wrong, 102}, {c.password, 42}};
    for (const Attempt& a : attempts) {
      ASSERT_TRUE(shows("G3")) << terminal.command("screen");
      terminal.command(std::string("clock ") + kClock);
      keys.press("F1");
      ASSERT_TRUE(shows(paytest::literal(uiMessage(42)))) << terminal.command("screen");
      keys.press("4");
      ASSERT_TRUE(shows(whole(125))) << terminal.command("screen");
      if (a.typed) {
        keys.type(a.typed);
        keys.press("ENTER");
      } else {
        keys.press("CANCEL");
      }
      std::string after = keys.waitFor(whole(a.expected), 10000);
      EXPECT_FALSE(after.empty()) << (a.typed ? a.typed : "cancel") << ": " << terminal.command("screen");
      const int entries[] = {71, 181, 182, 183, 202};
      if (a.expected == 42) {
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(contains(after, menuRow(i + 1, entries[i]))) << after;
      }
    }
  }
}

// The ten switches: each choice is written as it is made, a cancelled step keeps its key and the
// next is still offered, a step left to time out keeps its key too; the summaries show the new
// states and the customer menu follows them. Then the password resets, each written only on Enter.
class ManagerSwitches : public ManagerMenu {
 protected:
  void SetUp() override {
    settings.push_back({"MenuControl", "SupportPurchaseId", "0"});
    settings.push_back({"MenuControl", "SupportRollRequest", "0"});
    // Off: on a GPRS link a terminal without a registered SIM would turn the customer away.
    settings.push_back({"MenuControl", "SupportSimCardRegister", "0"});
    settings.push_back({"MenuControl", "SupportShareAtOrigin", "0"});
    settings.push_back({"MISC", "MerchantPass", "11111"});
    settings.push_back({"MISC", "SupervisorPass", "22222"});
    settings.push_back({"MISC", "SupportUserLock", "261231235959"});
    settings.push_back({"MISC", "SupportUserFailedTimes", "3"});
    ManagerMenu::SetUp();
  }
};

TEST_F(ManagerSwitches, StepsSummariesCustomerMenuAndPasswordResets) {
  openManager();
  // The menu's cursor, on its first row: the colour the summaries' bands must have.
  ASSERT_TRUE(contains(terminal.command("snapshot menu.png"), "\"ok\":true"));
  const std::string cursor = pixel(terminal.root() + "/menu.png", 8, kRowHeight + 2);
  choose(2);
  struct StepCase {
    int title;
    const char* key;        // "1" off, "2" on, "C" cancel, "" left to time out
    const char* iniKey;
    const char* after;      // the key's value afterwards
    bool shownOn;           // the summary's value
  };
  const StepCase steps[] = {
      {189, "1", "SupportPurchase", "0", false},
      {285, "2", "SupportPurchaseId", "1", true},
      {333, "C", "SupportSubsidyPurchase", "1", true},
      {190, "1", "SupportBalance", "0", false},
      {191, "2", "SupportTopupCharge", "1", true},
      {192, "1", "SupportVoucherCharge", "0", false},
      {193, "2", "SupportBillPayment", "1", true},
      {44, "2", "SupportRollRequest", "1", true},
      {322, "", "SupportSimCardRegister", "0", false},
      {328, "2", "SupportShareAtOrigin", "1", true},
  };
  for (const StepCase& s : steps) {
    std::string shown = keys.waitFor(whole(s.title), 15000);
    ASSERT_FALSE(shown.empty()) << "step " << s.iniKey << ": " << screen();
    // The current state is marked.
    if (s.title == 189) {
      EXPECT_TRUE(contains(shown, uiMessage(166) + "  *  ")) << shown;
    }
    if (s.title == 328) {
      EXPECT_TRUE(contains(shown, uiMessage(167) + " * ")) << shown;
    }
    keysOf(s.key);
  }
  // The last key returns once the first summary waits for a key.
  std::string first = screen();
  ASSERT_TRUE(contains(terminal.command("snapshot summary.png"), "\"ok\":true"));
  EXPECT_TRUE(contains(first, "\"title\":\"" + uiMessage(181) + "\"")) << first;
  // Rows alternate: plain, then on the band.
  const std::string summary = terminal.root() + "/summary.png";
  for (int row = 1; row <= 6; ++row) {
    const std::string colour = pixel(summary, 8, row * kRowHeight + 2);
    if (row % 2 == 0) {
      EXPECT_EQ(colour, cursor) << "row " << row;
    } else {
      EXPECT_NE(colour, cursor) << "row " << row;
    }
  }
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(contains(first, rowItem(i + 1, uiMessage(steps[i].title)))) << first;
    EXPECT_TRUE(contains(first, rowItem(i + 1, uiMessage(steps[i].shownOn ? 166 : 167)))) << steps[i].iniKey << first;
  }
  press('E');
  std::string second = screen();
  for (int i = 6; i < 10; ++i) {
    EXPECT_TRUE(contains(second, rowItem(i - 5, uiMessage(steps[i].title)))) << second;
    EXPECT_TRUE(contains(second, rowItem(i - 5, uiMessage(steps[i].shownOn ? 166 : 167)))) << steps[i].iniKey << second;
  }
  press('E');
  for (const StepCase& s : steps) EXPECT_EQ(setting("MenuControl", s.iniKey), s.after) << s.iniKey;
  ASSERT_TRUE(inManagerMenu()) << screen();
  press('C');

  // The customer menu was rebuilt: purchase and balance are gone, the others numbered anew.
  ASSERT_TRUE(backToIdle());
  terminal.command(std::string("swipe ") + paytest::kDemoTrack2);
  std::string customer = keys.waitFor(paytest::literal(uiMessage(36)));
  ASSERT_FALSE(customer.empty()) << screen();
  EXPECT_TRUE(contains(customer, menuRow(1, 37))) << customer;
  EXPECT_TRUE(contains(customer, menuRow(2, 334))) << customer;
  EXPECT_TRUE(contains(customer, menuRow(3, 35))) << customer;
  EXPECT_TRUE(contains(customer, menuRow(4, 34))) << customer;
  EXPECT_FALSE(contains(customer, ". " + uiMessage(3) + "\"")) << customer;
  EXPECT_FALSE(contains(customer, uiMessage(2))) << customer;
  press('C');

  // Password resets: nothing is written until Enter on the item's own screen.
  struct Reset {
    const char* name;
    const char* list;     // keys in the list: an item, or C
    const char* confirm;  // keys on the confirmation: E, C, or "" to time out
    int confirmTitle;
    std::map<std::string, std::string> expected;   // MISC keys afterwards
  };
  const std::map<std::string, std::string> untouched = {{"MerchantPass", "11111"},
                                                        {"SupervisorPass", "22222"},
                                                        {"SupportUserLock", "261231235959"},
                                                        {"SupportUserFailedTimes", "3"}};
  auto with = [&](std::map<std::string, std::string> changes, std::map<std::string, std::string> base) {
    for (auto& c : changes) base[c.first] = c.second;
    return base;
  };
  const auto merchantReset = with({{"MerchantPass", "30716"}}, untouched);
  const auto supervisorReset = with({{"SupervisorPass", "48263"}}, merchantReset);
  const Reset resets[] = {
      {"list cancelled", "C", "", 0, untouched},
      {"merchant cancelled", "1", "C", 58, untouched},
      {"merchant timed out", "1", "", 58, untouched},
      {"merchant", "1", "E", 58, merchantReset},
      {"supervisor", "2", "E", 171, supervisorReset},
      {"support lock", "3", "E", 202,
       with({{"SupportUserLock", "0"}, {"SupportUserFailedTimes", "0"}}, supervisorReset)},
  };
  for (const Reset& r : resets) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(backToIdle());
    openManager();
    choose(5);
    std::string list = keys.waitFor(whole(202));
    ASSERT_FALSE(list.empty()) << screen();
    EXPECT_TRUE(contains(list, menuRow(1, 58)) && contains(list, menuRow(2, 171)) && contains(list, menuRow(3, 184)))
        << list;
    keysOf(r.list);
    if (r.confirmTitle) {
      std::string confirm = keys.waitFor(paytest::literal(uiMessage(172)));
      ASSERT_FALSE(confirm.empty()) << screen();
      EXPECT_TRUE(contains(confirm, "\"title\":\"" + uiMessage(r.confirmTitle) + "\"")) << confirm;
      keysOf(r.confirm);
    }
    const int outcome = std::string(r.confirm) == "E" ? 61 : 60;
    EXPECT_TRUE(shows(whole(outcome))) << screen();
    ASSERT_TRUE(inManagerMenu()) << screen();
    for (const auto& e : r.expected) EXPECT_EQ(setting("MISC", e.first), e.second) << e.first;
    press('C');
  }

  // The reset password opens the merchant menu at once: the settings in memory were reloaded.
  ASSERT_TRUE(backToIdle());
  keys.press("F1");
  ASSERT_TRUE(shows(paytest::literal(uiMessage(42))));
  keys.press("1");
  ASSERT_TRUE(shows(paytest::literal(uiMessage(121)))) << screen();
  keys.type("30716");
  keys.press("ENTER");
  EXPECT_TRUE(shows(whole(39))) << screen();
}

// Terminal identity: a cancel or a time-out at any of the four steps saves nothing; four confirmed
// steps save the row; an empty name keeps the stored one.
TEST_F(ManagerMenu, TerminalIdentityIsSavedWhole) {
  const std::string root = terminal.root();
  const std::string sql = "SELECT MerchantNo, TerminalNo, MerchantName, MerchantPhone FROM Config_T";
  const std::string before = query(root, sql);
  ASSERT_FALSE(contains(before, "error")) << before;
  // What each step types: digits, or letters for the name; B clears the prefilled digits.
  struct Identity {
    const char* name;
    std::vector<std::string> typed;   // per step: "C" cancel, "" time-out, otherwise the text
    std::string stored;               // the row afterwards ("" : unchanged)
  };
  const Identity cases[] = {
      {"cancel at merchant number", {"C"}, ""},
      {"cancel at terminal number", {"987654321", "C"}, ""},
      {"time-out at merchant name", {"987654321", "87654321", ""}, ""},
      {"cancel at phone", {"987654321", "87654321", "shop", "C"}, ""},
      {"all four", {"987654321", "87654321", "shop", "0211234567"},
       "987654321|87654321|shop|0211234567\n"},
      {"empty name keeps the stored one", {"55554444", "1234", "E", "0218888777"},
       "55554444|1234|shop|0218888777\n"},
  };
  const int labels[] = {39, 33, 196, 9};
  std::string expected = before;
  for (const Identity& c : cases) {
    SCOPED_TRACE(c.name);
    openManager();
    choose(1);
    for (size_t i = 0; i < c.typed.size(); ++i) {
      std::string step = keys.waitFor(paytest::literal(uiMessage(labels[i])));
      ASSERT_FALSE(step.empty()) << screen();
      EXPECT_TRUE(contains(step, "\"title\":\"" + uiMessage(71) + "\"")) << step;
      // Row 2 holds the stored value beside its label.
      const std::string stored = expected.substr(0, expected.find('|'));
      if (i == 0) {
        EXPECT_TRUE(contains(step, rowItem(2, stored))) << step;
      }
      const std::string& t = c.typed[i];
      if (t == "C") {
        press('C');
      } else if (t == "E") {
        press('E');
      } else if (!t.empty()) {
        // The digit dialogs start from the stored value.
        if (i == 2) {
          // The letters by repeated presses, as the control socket types them.
          ASSERT_TRUE(contains(terminal.command("type " + t), "\"ok\":true"));
        } else {
          for (int k = 0; k < 15; ++k) keys.press("BACKSPACE");
          keys.type(t);
        }
        press('E');
      }
    }
    if (c.stored.empty()) {
      EXPECT_TRUE(shows(whole(60))) << screen();
    } else {
      expected = c.stored;
    }
    ASSERT_TRUE(inManagerMenu()) << screen();
    EXPECT_EQ(query(root, sql), expected);
    press('C');
  }
}

// Clear reversal closes an owed last row and the mark, and only then. Clear records never drops
// what the host is owed: with the host out of reach it refuses and deletes nothing, with the host
// back it sends the reversal first (the acquirer's ledger holds nothing afterwards); and a power
// cut right after the delete leaves a database that opens and a setting.ini that reads, without a
// mark that no row explains.
class ManagerRecords : public ManagerMenu {
 protected:
  void SetUp() override {
    settings.push_back({"MISC", "IncompleteTransaction", "2"});
    ManagerMenu::SetUp();
  }
  void prepare() override {
    // The host keeps the reversal due: the row still owes it when the manager comes.
    sim->admin("fault keep-owed mti=0400 action=retry code=91 times=1000");
    ASSERT_EQ(execSql(terminal.root(), owedRowSql("000777")), "");
  }
  std::string statuses() { return query(terminal.root(), "SELECT StanNo, Status FROM Transaction_T ORDER BY ID"); }
  std::string statusesOnly() { return query(terminal.root(), "SELECT Status FROM Transaction_T ORDER BY ID"); }
  std::string ledger() { return sim->ledgerLine(); }
  // Clear records confirmed; the notice it ends with must be the given message.
  void clearRecords(const char* keysOnConfirm, int message) {
    openManager();
    choose(4);
    std::string confirm = keys.waitFor(paytest::literal(uiMessage(186)));
    ASSERT_FALSE(confirm.empty()) << screen();
    EXPECT_TRUE(contains(confirm, "\"title\":\"" + uiMessage(183) + "\"")) << confirm;
    keysOf(keysOnConfirm);
    EXPECT_TRUE(shows(whole(message), 30000)) << screen();
    ASSERT_TRUE(inManagerMenu()) << screen();
  }
};

TEST_F(ManagerRecords, ClearReversalThenClearRecordsAgainstTheHostAndAPowerCut) {
  ASSERT_EQ(statuses(), "000777|40\n");
  struct ReversalCase {
    const char* name;
    const char* keys;       // on the confirmation; nullptr: no confirmation is offered
    int message;
    const char* rows;
    const char* mark;
  };
  const ReversalCase reversal[] = {
      {"cancelled", "C", 60, "000777|40\n", "2"},
      {"timed out", "", 60, "000777|40\n", "2"},
      {"confirmed", "E", 61, "000777|110\n", "0"},
      {"nothing owed any more", nullptr, 97, "000777|110\n", "0"},
  };
  for (const ReversalCase& r : reversal) {
    SCOPED_TRACE(r.name);
    openManager();
    choose(3);
    if (r.keys) {
      std::string confirm = keys.waitFor(paytest::literal("000777"));
      ASSERT_FALSE(confirm.empty()) << screen();
      EXPECT_TRUE(contains(confirm, "\"title\":\"" + uiMessage(182) + "\"")) << confirm;
      EXPECT_TRUE(contains(confirm, "120,000")) << confirm;
      keysOf(r.keys);
    }
    EXPECT_TRUE(shows(whole(r.message))) << screen();
    ASSERT_TRUE(inManagerMenu()) << screen();
    EXPECT_EQ(statuses(), r.rows);
    EXPECT_EQ(setting("MISC", "IncompleteTransaction"), r.mark);
    press('C');
  }

  // A real purchase the host carries out and holds, whose answer never comes back (amount ending
  // 804: the host closes the line); its reversal is answered 91, so it stays owed.
  ASSERT_TRUE(backToIdle()) << screen();
  ASSERT_EQ(walk(paytest::kDemoTrack2, {{"Choose a service", "1"}, {"Enter amount", "120804E"}, {"Enter PIN", "1234E"}}), "");
  ASSERT_TRUE(backToIdle()) << screen();
  ASSERT_EQ(statusesOnly(), "110\n40\n");
  ASSERT_TRUE(contains(ledger(), "open=1")) << sim->ledgerReport();

  // Cancelled or timed out: nothing deleted.
  for (const char* k : {"C", ""}) {
    SCOPED_TRACE(std::string("clear records [") + k + "]");
    clearRecords(k, 60);
    EXPECT_EQ(statusesOnly(), "110\n40\n");
    EXPECT_EQ(setting("MISC", "IncompleteTransaction"), "2");
    press('C');
  }

  // The host out of reach: refused with "not settled", nothing deleted, the hold still there.
  ASSERT_TRUE(contains(terminal.command("device connect-refused 1"), "\"ok\":true"));
  clearRecords("E", 91);
  EXPECT_EQ(statusesOnly(), "110\n40\n");
  EXPECT_EQ(setting("MISC", "IncompleteTransaction"), "2");
  EXPECT_TRUE(contains(ledger(), "open=1")) << sim->ledgerReport();

  // The host back while the manager menu is in front (so the idle loop's own recovery has no turn):
  // clear records sends the reversal, then deletes; the host holds nothing any more.
  ASSERT_TRUE(contains(terminal.command("device connect-refused 0"), "\"ok\":true"));
  EXPECT_EQ(sim->admin("remove keep-owed"), "ok\n");
  keysOf("4");
  ASSERT_FALSE(keys.waitFor(paytest::literal(uiMessage(186))).empty()) << screen();
  keysOf("E");
  EXPECT_TRUE(shows(whole(61), 30000)) << screen();
  ASSERT_TRUE(inManagerMenu()) << screen();
  EXPECT_EQ(statuses(), "");
  EXPECT_EQ(setting("MISC", "IncompleteTransaction"), "0");
  EXPECT_TRUE(contains(trace(), "managerMenuClearRecords: recovery with sending")) << trace();
  EXPECT_TRUE(contains(ledger(), "consistent open=0")) << sim->ledgerReport();
  press('C');

  // A finished row, stored while the terminal is off: nothing is owed, so the delete is the
  // first commit; the power is cut right after it.
  terminal.stop();
  ASSERT_EQ(execSql(terminal.root(),
                    "INSERT INTO Transaction_T (MTI, ProcessCode, PAN, Price, DateTime, StanNo, Status, ResponseCode) "
                    "VALUES ('0200', '000000', '603799******7893', '000000120000', '20260514100000', '000779', 100, '00')"),
            "");
  terminal.start(timeScale);
  openManager();
  choose(4);
  ASSERT_FALSE(keys.waitFor(paytest::literal(uiMessage(186))).empty()) << screen();
  ASSERT_TRUE(contains(terminal.command("device cut-at-commit 1"), "\"ok\":true"));
  terminal.command("key ENTER", 2000);
  int status = 0;
  ASSERT_TRUE(terminal.exited(&status, 10000)) << "the power cut did not fire: " << screen();
  EXPECT_EQ(query(terminal.root(), "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(statuses(), "");
  EXPECT_EQ(setting("MISC", "IncompleteTransaction"), "0");

  // The terminal comes back on the same root: settings read, database usable, no mark.
  setIniKey(terminal.root() + "/device.ini", "FAULTS", "CutAtCommit", "0");
  terminal.start(timeScale);
  ASSERT_TRUE(backToIdle()) << screen();
  EXPECT_FALSE(std::filesystem::exists(ini() + ".damaged"));
  const std::string idle = screen();
  EXPECT_FALSE(contains(idle, uiMessage(303)) || contains(idle, uiMessage(305))) << idle;
  EXPECT_TRUE(contains(trace(), "checkLastTransactionStatus[Empty Database]"));
  EXPECT_EQ(setting("MISC", "IncompleteTransaction"), "0");
  // And it still takes a purchase.
  std::string walked = walk(paytest::kDemoTrack2, {{"Choose a service", "1"}, {"Enter amount", "120000E"}, {"Enter PIN", "1234E"}});
  EXPECT_EQ(walked, "");
  EXPECT_TRUE(backToIdle()) << screen();
  EXPECT_TRUE(contains(statuses(), "|100\n")) << statuses();
  EXPECT_TRUE(contains(ledger(), "consistent open=0")) << sim->ledgerReport();
}

}  // namespace
