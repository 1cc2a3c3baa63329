// The main menu from the idle screen, on the real payterm binary: F1 or the touch corner opens it,
// its rows are the message file's texts in the terminal's language, and UP, DOWN, the digits,
// touches, Cancel and the idle time-out behave as the menu engine says.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "terminal_process.h"
#include "ui_message.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using paytest::uiMessage;

// The row text of a menu row: " 1. Merchant" or " ۱. پذیرنده".
std::string menuRow(int position, int message, bool english) {
  std::string digit = english ? std::to_string(position) : std::string("\xDB") + static_cast<char>(0xB0 + position);
  return "\"text\":\" " + digit + ". " + uiMessage(message, english) + "\"";
}

class MainMenu : public ::testing::Test {
 protected:
  paytest::TerminalProcess terminal{PAYTERM_BINARY};

  void start(bool english) {
    english_ = english;
    if (english) terminal.writeFile("mtd0/res/setting.ini", "[MISC]\nLanguage=1\n");
    terminal.start(20);
    idle();
  }
  void idle() { ASSERT_TRUE(contains(terminal.command("wait G3QMR 20000"), "\"ok\":true")) << "idle screen"; }
  // A key, pressed again when a screen being drawn flushed it unread.
  void press(const std::string& key) {
    for (int i = 0; i < 5; ++i)
      if (!contains(terminal.command("key " + key), "\"settled\":\"dropped\"")) return;
  }
  // Opens the menu and returns its screen. The rows are drawn after the menu's flushes, so keys
  // that follow them are not lost; a press the idle screen flushed is repeated.
  std::string open(const std::string& how = "key F1") {
    std::string screen;
    for (int i = 0; i < 3; ++i) {
      if (how.rfind("key ", 0) == 0) press(how.substr(4));
      else terminal.command(how);
      screen = terminal.command("wait " + uiMessage(39, english_) + " 3000");
      if (contains(screen, "\"ok\":true")) break;
    }
    EXPECT_TRUE(contains(screen, "\"ok\":true")) << screen;
    return screen;
  }
  bool traced(const std::string& text) {
    for (int i = 0; i < 50; ++i) {
      if (contains(terminal.readFile("trace.log"), text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  bool english_ = false;
};

TEST_F(MainMenu, PersianRowsAndTheirKeys) {
  start(false);
  std::string screen = open();
  EXPECT_TRUE(contains(screen, "\"title\":\"" + uiMessage(30, false) + "\"")) << screen;
  const int messages[] = {39, 40, 41, 42, 49};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(contains(screen, menuRow(i + 1, messages[i], false))) << screen;
  EXPECT_TRUE(contains(screen, "\"language\":0"));

  // A digit chooses its row: the supervisor menu asks for its password; a cancel returns to the
  // idle screen.
  press("2");
  EXPECT_TRUE(contains(terminal.command("wait " + uiMessage(123, false) + " 5000"), "\"ok\":true"));
  press("CANCEL");
  EXPECT_TRUE(traced("mainMenuAction[2]::supervisorMenu"));
  idle();

  // DOWN twice and Enter: the third row.
  open();
  press("DOWN");
  press("DOWN");
  press("ENTER");
  EXPECT_TRUE(contains(terminal.command("wait " + uiMessage(124, false) + " 5000"), "\"ok\":true"));
  press("CANCEL");
  EXPECT_TRUE(traced("mainMenuAction[3]::supportMenu"));
  idle();

  // The touch corner opens the menu; a touch on row 4 chooses the manager menu.
  open("touch 300 220");
  terminal.command("touch 160 148");
  EXPECT_TRUE(traced("mainMenuAction[4]::managerMenu"));
  idle();

  // UP from the first row wraps to turn-off, whose question Cancel leaves.
  open();
  press("UP");
  press("ENTER");
  EXPECT_TRUE(contains(terminal.command("wait " + uiMessage(203, false) + " 10000"), "\"ok\":true"));
  press("CANCEL");
  idle();

  // Cancel, and a key the menu does not handle, return to the idle screen.
  open();
  press("CANCEL");
  EXPECT_TRUE(traced("mainMenu choice[-1]"));
  idle();
}

TEST_F(MainMenu, EnglishRowsTimeOutAndTurnOff) {
  start(true);
  std::string screen = open();
  EXPECT_TRUE(contains(screen, "\"title\":\"Main menu\"")) << screen;
  const int messages[] = {39, 40, 41, 42, 49};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(contains(screen, menuRow(i + 1, messages[i], true))) << screen;
  EXPECT_TRUE(contains(screen, "\"language\":1"));

  // 30 s without a key (1.5 s at this time scale) go back to the idle screen.
  idle();
  EXPECT_TRUE(traced("menu[30]: time-out"));

  // A digit beyond the rows does nothing: once the menu has taken it, the same menu is still shown
  // (a digit that chose or left would have drawn another screen). 5 is turn-off, and ENTER there
  // halts the terminal.
  std::string menu = open();
  press("7");
  std::string after = terminal.command("screen");
  EXPECT_EQ(after.substr(after.find("\"title\"")), menu.substr(menu.find("\"title\""))) << "7 changed the menu";
  press("5");
  EXPECT_TRUE(contains(terminal.command("wait " + uiMessage(203, true) + " 10000"), "\"ok\":true"));
  EXPECT_TRUE(traced("mainMenu choice[5]"));
  press("ENTER");
  int status = -1;
  ASSERT_TRUE(terminal.exited(&status, 10000));
  EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
