// The merchant menu and the shortcut menu on a terminal in service: every entry from the keypad,
// with setting.ini, the database and the printed tickets checked after each.
#include <chrono>
#include <ctime>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "in_service.h"

namespace {

using namespace paytest;

// A notice (1.5 s on the terminal) stays 150 ms, several polls of the control socket; a 30-second
// dialog ends in 3 s.
constexpr double kMenuTimeScale = 10;
constexpr const char* kMerchantPassword = "30716";

std::string iniValue(const std::string& text, const std::string& section, const std::string& key) {
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') inside = line == "[" + section + "]";
    else if (inside && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// A menu row as the screen model holds it: " 1. Settle" or " ۱. ..." in Persian digits.
std::string menuRow(int position, int message, int language) {
  const std::string digit =
      language == 1 ? std::to_string(position) : std::string("\xDB") + static_cast<char>(0xB0 + position);
  return "\"text\":\" " + digit + ". " + uiMessage(message, language);
}

class MerchantMenu : public InService {
 protected:
  void SetUp() override {
    timeScale = kMenuTimeScale;
    InService::SetUp();
  }

  std::string settingIni() { return terminal.readFile("mtd0/res/setting.ini"); }
  std::string misc(const std::string& key) { return iniValue(settingIni(), "MISC", key); }

  // The screen once a message of the message file is on it; "" (and a failure) when it is not.
  std::string see(int message, int language = 1) {
    const std::string screen = keys.waitFor(literal(uiMessage(message, language)));
    EXPECT_FALSE(screen.empty()) << "waiting for " << uiMessage(message, language) << ": "
                                 << terminal.command("screen");
    return screen;
  }
  // Presses the keys and sees the notice they bring, which stays only briefly: the wait is on
  // before the first key.
  void notice(const std::string& keysText, int message, int language = 1) {
    const std::string pattern = literal(uiMessage(message, language));
    auto seen = std::async(std::launch::async, [this, pattern] { return keys.waitFor(pattern, 20000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    keysOf(keysText);
    EXPECT_FALSE(seen.get().empty()) << "waiting for " << uiMessage(message, language) << ": "
                                     << terminal.command("screen");
  }
  // Keys as a person presses them: digits, E Enter, C Cancel, B Backspace.
  void keysOf(const std::string& text) {
    for (char k : text) {
      if (k == 'B') keys.press("BACKSPACE");
      else press(k);
    }
  }
  // F1, merchant, the password: the merchant menu's screen ("" when it did not open).
  std::string openMerchant(const std::string& password = kMerchantPassword, int language = 1) {
    for (int i = 0; i < 3; ++i) {
      keys.press("F1");
      if (!keys.waitFor(literal(uiMessage(41, language)), 3000).empty()) break;
    }
    keys.press("1");
    see(121, language);
    keys.type(password);
    keys.press("ENTER");
    return merchantMenu(language);
  }
  // The merchant menu shown again after an entry.
  std::string merchantMenu(int language = 1) { return keys.waitFor(literal(menuRow(1, 90, language).substr(8))); }
  // F7: the shortcut menu's screen.
  std::string openShortcuts() {
    std::string screen;
    for (int i = 0; i < 3 && screen.empty(); ++i) {
      keys.press("F7");
      screen = keys.waitFor(literal(uiMessage(50)), 3000);
    }
    EXPECT_FALSE(screen.empty()) << terminal.command("screen");
    return screen;
  }
  // A purchase from the customer menu in the screen's language, its receipts printed.
  void purchase(const std::string& amount, int language, size_t receipts) {
    const size_t before = ticketTexts().size();
    terminal.command(std::string("swipe ") + kDemoTrack2);
    see(36, language);
    press('1');
    see(4, language);
    keysOf(amount + "E");
    see(52, language);
    keysOf(std::string(kDemoPin) + "E");
    ASSERT_TRUE(backToIdle()) << terminal.command("screen");
    for (int i = 0; i < 100 && ticketTexts().size() < before + receipts; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(ticketTexts().size(), before + receipts);
  }
};

class MerchantMenuWithoutRoll : public MerchantMenu {
 protected:
  void SetUp() override {
    settings.push_back({"MenuControl", "SupportRollRequest", "0"});
    MerchantMenu::SetUp();
  }
};

// Six rows without the roll request and the SIM entry; the entries that write nothing.
TEST_F(MerchantMenuWithoutRoll, RowsSettlementReportsAndTickets) {
  const std::string rows = storedRows();
  const std::string iniBefore = settingIni();
  const std::string screen = openMerchant();
  ASSERT_FALSE(screen.empty()) << terminal.command("screen");
  EXPECT_TRUE(contains(screen, "\"title\":\"" + uiMessage(39) + "\"")) << screen;
  const int shown[] = {90, 94, 95, 327, 118, 96};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(contains(screen, menuRow(i + 1, shown[i], 1))) << screen;
  EXPECT_FALSE(contains(screen, uiMessage(44))) << screen;
  EXPECT_FALSE(contains(screen, uiMessage(200))) << screen;
  EXPECT_FALSE(contains(screen, "\" 7. ")) << screen;

  // Nothing owed: settlement says there is nothing to process.
  notice("1", 97);
  ASSERT_FALSE(merchantMenu().empty());

  // The reports menu opens and Cancel comes back.
  keysOf("3");
  see(105);
  keysOf("C");
  ASSERT_FALSE(merchantMenu().empty());

  // Item 5: the software and the hardware ticket; a cancel prints nothing.
  keysOf("5");
  see(119);
  notice("C", 60);
  ASSERT_FALSE(merchantMenu().empty());
  EXPECT_TRUE(ticketTexts().empty());
  for (char item : {'1', '2'}) {
    const size_t before = ticketTexts().size();
    keysOf("5");
    see(120);
    press(item);
    ASSERT_FALSE(merchantMenu().empty()) << terminal.command("screen");
    for (int i = 0; i < 100 && ticketTexts().size() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(ticketTexts().size(), before + 1) << item;
    // The software ticket names the terminal, the hardware ticket the device.
    const std::string who = item == '1' ? "12345678" : misc("SerialNo");
    EXPECT_TRUE(contains(ticketTexts().back(), who)) << ticketTexts().back();
  }
  EXPECT_NE(ticketTexts()[0], ticketTexts()[1]);
  EXPECT_EQ(storedRows(), rows);
  EXPECT_EQ(settingIni(), iniBefore);

  // The shortcut menu without the roll request: three rows.
  keysOf("C");
  ASSERT_TRUE(backToIdle());
  const std::string shortcuts = openShortcuts();
  const int shortcutRows[] = {43, 65, 48};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(contains(shortcuts, menuRow(i + 1, shortcutRows[i], 1))) << shortcuts;
  EXPECT_FALSE(contains(shortcuts, uiMessage(44))) << shortcuts;
  keysOf("C");
  ASSERT_TRUE(backToIdle());
}

// Each case opens item 4 (the time-outs), chooses one, checks the current value on row 1 and types.
TEST_F(MerchantMenuWithoutRoll, TimeoutsWrittenOnlyWhenConfirmed) {
  struct Case {
    const char* what;
    char item;            // 1 standby, 2 turn-off, C cancels the list
    const char* keys;     // on the number dialog; "" waits for its time-out
    const char* current;  // the value row 1 shows
    const char* standby;  // setting.ini afterwards
    const char* turnoff;
  };
  const Case cases[] = {
      {"standby confirmed", '1', "B12E", "5", "12", "60"},
      {"standby cancelled", '1', "B3C", "12", "12", "60"},
      {"standby timed out", '1', "B7", "12", "12", "60"},
      {"turn-off confirmed", '2', "BB120E", "60", "12", "120"},
      {"turn-off below two digits, then cancelled", '2', "BBB5EC", "120", "12", "120"},
      {"list cancelled", 'C', "", "", "12", "120"},
  };
  const std::string rows = storedRows();
  ASSERT_FALSE(openMerchant().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keysOf("4");
    const std::string list = see(327);
    EXPECT_TRUE(contains(list, menuRow(1, 326, 1))) << list;
    EXPECT_TRUE(contains(list, menuRow(2, 156, 1))) << list;
    press(c.item);
    if (c.item != 'C') {
      const std::string dialog = see(157);
      EXPECT_TRUE(contains(dialog, uiMessage(c.item == '1' ? 326 : 156))) << dialog;
      EXPECT_TRUE(contains(dialog, uiMessage(158) + " " + c.current + " " + uiMessage(159))) << dialog;
      keysOf(c.keys);
    }
    ASSERT_FALSE(merchantMenu().empty()) << terminal.command("screen");
    EXPECT_EQ(misc("StandbyTimeout"), c.standby);
    EXPECT_EQ(misc("TurnoffTimeout"), c.turnoff);
  }
  EXPECT_EQ(storedRows(), rows);
  EXPECT_TRUE(ticketTexts().empty());
}

// Item 6: the two entries must agree; anything else writes nothing. Then the new password opens
// the menu and the old one no longer does.
TEST_F(MerchantMenuWithoutRoll, PasswordChange) {
  struct Case {
    const char* what;
    const char* keys;   // "" waits for the first entry's time-out
    int message;
    const char* stored;
  };
  const Case cases[] = {
      {"first entry cancelled", "C", 60, kMerchantPassword},
      {"first entry timed out", "", 60, kMerchantPassword},
      {"second entry cancelled", "1234EC", 101, kMerchantPassword},
      {"entries differ", "1234E5678E", 102, kMerchantPassword},
      {"entries agree", "4321E4321E", 61, "4321"},
  };
  const std::string rows = storedRows();
  ASSERT_FALSE(openMerchant().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keysOf("6");
    see(99);
    EXPECT_TRUE(contains(terminal.command("screen"), uiMessage(98)));
    notice(c.keys, c.message);
    ASSERT_FALSE(merchantMenu().empty()) << terminal.command("screen");
    EXPECT_EQ(misc("MerchantPass"), c.stored);
  }
  keysOf("C");
  ASSERT_TRUE(backToIdle());
  ASSERT_FALSE(openMerchant("4321").empty()) << terminal.command("screen");
  keysOf("C");
  ASSERT_TRUE(backToIdle());
  keys.press("F1");
  see(41);
  keysOf("1");
  see(121);
  notice(std::string(kMerchantPassword) + "E", 102);
  ASSERT_TRUE(backToIdle());
  EXPECT_EQ(misc("MerchantPass"), "4321");
  EXPECT_EQ(storedRows(), rows);
  EXPECT_TRUE(ticketTexts().empty());
}

// With the roll request on (the factory setting) the merchant menu has seven rows, the roll request
// fourth, and the shortcut menu offers it second. This host dialect has no roll-request message,
// so the request fails without storing a row or a setting.
TEST_F(MerchantMenu, SevenRowsAndTheRollRequest) {
  const std::string rows = storedRows();
  const std::string screen = openMerchant();
  ASSERT_FALSE(screen.empty()) << terminal.command("screen");
  const int shown[] = {90, 94, 95, 44, 327, 118};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(contains(screen, menuRow(i + 1, shown[i], 1))) << screen;
  keysOf("7");
  see(99);
  notice("C", 60);
  ASSERT_FALSE(merchantMenu().empty());
  keysOf("5");
  see(326);
  keysOf("C");
  ASSERT_FALSE(merchantMenu().empty());

  const std::string iniBefore = settingIni();
  notice("4", 62);
  ASSERT_FALSE(merchantMenu().empty());
  keysOf("C");
  ASSERT_TRUE(backToIdle());

  const std::string shortcuts = openShortcuts();
  const int shortcutRows[] = {43, 44, 65, 48};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(contains(shortcuts, menuRow(i + 1, shortcutRows[i], 1))) << shortcuts;
  keysOf("C");
  ASSERT_TRUE(backToIdle());
  EXPECT_EQ(settingIni(), iniBefore);
  EXPECT_EQ(storedRows(), rows);
  EXPECT_TRUE(ticketTexts().empty());
}

// Every shortcut item from the idle screen: the download and the link change up to their
// question (their work has scenarios of its own), the logon and the roll request to the end. Only
// the logon reaches the host, and it prints the configuration ticket.
TEST_F(MerchantMenu, ShortcutItems) {
  struct Case {
    const char* what;
    char item;
    int screen;       // shown first
    const char* keys; // "": the entry runs on its own
    int result;       // then shown (0: nothing to check)
    size_t logons;    // logons the host has taken since the start
    size_t tickets;   // printed since the start
  };
  const Case cases[] = {
      {"download, not confirmed", '1', 314, "C", 0, 0, 0},
      {"roll request", '2', 44, "", 62, 0, 0},
      {"logon", '3', 65, "", 61, 1, 1},
      {"link change, cancelled", '4', 178, "C", 60, 1, 1},
  };
  const size_t logons = sim->requests("0800").size();
  const std::string iniBefore = settingIni();
  const std::string mngLocal = terminal.readFile("mtd0/res/mnglocal.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openShortcuts();
    if (c.keys[0] == '\0') {
      notice(std::string(1, c.item), c.result);
    } else {
      press(c.item);
      see(c.screen);
      if (c.result != 0) notice(c.keys, c.result);
      else keysOf(c.keys);
    }
    ASSERT_TRUE(backToIdle()) << terminal.command("screen");
    for (int i = 0; i < 100 && ticketTexts().size() < c.tickets; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sim->requests("0800").size(), logons + c.logons);
    EXPECT_EQ(ticketTexts().size(), c.tickets);
    EXPECT_EQ(settingIni(), iniBefore);
    EXPECT_EQ(terminal.readFile("mtd0/res/mnglocal.ini"), mngLocal);
    EXPECT_TRUE(contains(storedRows(), "Transaction_T: 0 transactions")) << storedRows();
  }
  EXPECT_TRUE(traced("shortcutMenu[5]::shortcutSupervisorLogon[0]")) << trace();
  EXPECT_TRUE(contains(ticketTexts()[0], "12345678")) << ticketTexts()[0];
  openShortcuts();
  keysOf("C");
  ASSERT_TRUE(backToIdle());
}

// Item 2: the current language is marked; a cancel or a time-out keeps it; a change rebuilds the
// menus in the new language at once and sets the printer fonts as a start-up in that language
// would (the amount lines of a receipt come out the same before and after a restart).
TEST_F(MerchantMenu, LanguageRebuildsTheMenusAndThePrinterFonts) {
  ASSERT_FALSE(openMerchant().empty()) << terminal.command("screen");
  for (const char* k : {"C", ""}) {
    SCOPED_TRACE(*k ? "cancelled" : "timed out");
    keysOf("2");
    const std::string list = see(103);
    EXPECT_TRUE(contains(list, menuRow(1, 103, 1) + "\"")) << list;
    EXPECT_TRUE(contains(list, menuRow(2, 104, 1) + "  *  \"")) << list;
    notice(k, 60);
    ASSERT_FALSE(merchantMenu().empty()) << terminal.command("screen");
    EXPECT_EQ(misc("Language"), "1");
  }
  keysOf("2");
  see(103);
  notice("1", 61, 0);
  const std::string menu = merchantMenu(0);
  ASSERT_FALSE(menu.empty()) << terminal.command("screen");
  EXPECT_EQ(misc("Language"), "0");
  EXPECT_TRUE(contains(menu, "\"title\":\"" + uiMessage(39, 0) + "\"")) << menu;
  const int shown[] = {90, 94, 95, 44, 327, 118};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(contains(menu, menuRow(i + 1, shown[i], 0))) << menu;
  keysOf("2");
  const std::string list = see(103, 0);
  EXPECT_TRUE(contains(list, menuRow(1, 103, 0) + " * \"")) << list;
  notice("C", 60, 0);
  ASSERT_FALSE(merchantMenu(0).empty());
  keysOf("C");
  ASSERT_TRUE(backToIdle());

  auto amountLines = [](const std::vector<std::string>& tickets) {
    std::vector<std::string> lines;
    for (const std::string& t : tickets) {
      std::istringstream in(t);
      for (std::string line; std::getline(in, line);)
        if (contains(line, uiMessage(0, 0))) lines.push_back(line);
    }
    return lines;
  };
  purchase("120000", 0, 2);
  const std::vector<std::string> afterChange = amountLines(ticketTexts());
  terminal.stop();
  terminal.start(timeScale);
  ASSERT_TRUE(backToIdle());
  const size_t printed = ticketTexts().size();
  purchase("120000", 0, 2);
  std::vector<std::string> tickets = ticketTexts();
  tickets.erase(tickets.begin(), tickets.begin() + static_cast<long>(printed));
  ASSERT_FALSE(afterChange.empty());
  EXPECT_EQ(afterChange, amountLines(tickets));
}

// Item 1: a purchase whose answer was lost and whose reversal the host answers "busy" twice. The
// settlement sends the reversal again until the host takes it, also once the row is of an earlier
// month; then there is nothing left to settle.
TEST_F(MerchantMenu, SettlementSendsTheOwedReversalAMonthLater) {
  ASSERT_EQ(walk(kDemoTrack2, {{"Choose a service", "1"}, {"Enter amount", "100801E"}, {"Enter PIN", "1234E"}}), "");
  ASSERT_TRUE(backToIdle());
  for (int i = 0; i < 100 && sim->requests("0400").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(sim->requests("0400").size(), 1u) << sim->log();
  ASSERT_EQ(misc("IncompleteTransaction"), "2");
  const std::time_t later = std::time(nullptr) + 40 * 24 * 3600;
  char clock[16];
  std::strftime(clock, sizeof clock, "%Y%m%d%H%M%S", std::localtime(&later));
  terminal.command(std::string("clock ") + clock);

  ASSERT_FALSE(openMerchant().empty()) << terminal.command("screen");
  // Busy once more: the row stays due and the merchant is told so.
  notice("1", 91);
  ASSERT_FALSE(merchantMenu().empty()) << terminal.command("screen");
  EXPECT_EQ(sim->requests("0400").size(), 2u) << sim->log();
  EXPECT_EQ(misc("IncompleteTransaction"), "2");
  // The third reversal is taken.
  notice("1", 61);
  ASSERT_FALSE(merchantMenu().empty()) << terminal.command("screen");
  EXPECT_EQ(sim->requests("0400").size(), 3u) << sim->log();
  EXPECT_TRUE(std::regex_search(storedRows(), std::regex("purchase +100801 .* TS_REQUEST_REVERSE_FINALIZED")))
      << storedRows();
  EXPECT_EQ(sim->ledgerLine(), "consistent open=0 confirmed=0 reversed=1");
  EXPECT_EQ(misc("IncompleteTransaction"), "0");
  notice("1", 97);
  ASSERT_FALSE(merchantMenu().empty());
  EXPECT_EQ(sim->requests("0400").size(), 3u);
}

}  // namespace
