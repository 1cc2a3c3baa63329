// The link change on the real payterm binary: F7, the shortcut menu's "Change connection", Wi-Fi,
// the network payterm-shop of the default device.ini and its pass phrase typed through the control
// socket's type command; a wrong pass phrase changes nothing; GPRS again writes the GPRS link back.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "terminal_process.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string sourceFile(const std::string& relative) {
  std::ifstream in(std::string(PAYTERM_SOURCE_DIR) + "/" + relative);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string uiMessage(int number) {
  std::istringstream in(sourceFile("res/uimsg.ini"));
  std::string line, section = "[" + std::to_string(number) + "]";
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') inside = line == section;
    else if (inside && line.rfind("English=", 0) == 0) return line.substr(8);
  }
  return "";
}

// A text as a pattern that matches it literally.
std::string literal(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// One value of an INI text.
std::string iniValue(const std::string& text, const std::string& section, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') inside = line == "[" + section + "]";
    else if (inside && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "<missing>";
}

class LinkChange : public ::testing::Test {
 protected:
  paytest::TerminalProcess terminal{PAYTERM_BINARY};

  void SetUp() override {
    // The factory settings, in English so that the screens read as the message file's English.
    std::string settings = std::regex_replace(sourceFile("res/setting.ini"), std::regex("\nLanguage=0"), "\nLanguage=1");
    terminal.writeFile("mtd0/res/setting.ini", settings);
    terminal.start(10);
    idle();
  }
  void idle() { ASSERT_TRUE(contains(terminal.command("wait G3QMR 20000"), "\"ok\":true")) << "idle screen"; }
  // A key, pressed again when a screen being drawn flushed it unread.
  void press(const std::string& key) {
    for (int i = 0; i < 5; ++i)
      if (!contains(terminal.command("key " + key), "\"settled\":\"dropped\"")) return;
  }
  std::string waitFor(const std::string& pattern) {
    std::string screen = terminal.command("wait " + pattern + " 10000");
    EXPECT_TRUE(contains(screen, "\"ok\":true")) << pattern << ": " << screen;
    return screen;
  }
  // The number of the menu row holding text.
  std::string rowNumber(const std::string& screen, const std::string& text) {
    std::smatch m;
    if (std::regex_search(screen, m, std::regex("\"text\":\" ([0-9])\\. " + literal(text)))) return m[1];
    ADD_FAILURE() << "no row '" << text << "' in " << screen;
    return "9";
  }
  // F7, the link change, and a choice in it (1 GPRS, 2 Wi-Fi).
  void linkChange(const std::string& choice) {
    std::string screen;
    for (int i = 0; i < 3; ++i) {
      press("F7");
      screen = terminal.command("wait " + uiMessage(50) + " 3000");
      if (contains(screen, "\"ok\":true")) break;
    }
    press(rowNumber(screen, uiMessage(48)));
    screen = waitFor(" 2\\. " + literal(uiMessage(178)));
    EXPECT_TRUE(contains(screen, " 1. " + uiMessage(200))) << screen;
    press(choice);
  }
  // The Wi-Fi choice up to the pass phrase dialog of payterm-shop.
  void toPassPhrase() {
    linkChange("2");
    std::string screen = waitFor(literal(uiMessage(313)));
    press(rowNumber(screen, "payterm-shop"));
  }
  std::string settingsFile() { return terminal.readFile("mtd0/res/setting.ini"); }
  std::string mngInit() { return terminal.readFile("mtd0/res/mnginit.ini"); }
  std::string mngLocal() { return terminal.readFile("mtd0/res/mnglocal.ini"); }
  bool traced(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (contains(terminal.readFile("trace.log"), text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST_F(LinkChange, WifiWithATypedPassPhraseAndBackToGprs) {
  // A wrong pass phrase: the network refuses it and nothing is written.
  toPassPhrase();
  std::string typed = terminal.command("type wrong-pass");
  EXPECT_TRUE(contains(typed, "\"ok\":true")) << typed;
  press("ENTER");
  EXPECT_TRUE(traced("+++++ shortcutChangeConnectionType[-1] +++++"));
  idle();
  EXPECT_EQ(iniValue(settingsFile(), "MISC", "HostConnectionType"), "0");
  EXPECT_EQ(iniValue(settingsFile(), "WIFI", "WiFiSsid"), "");
  EXPECT_EQ(iniValue(mngInit(), "COMMUNICATE", "mode"), "0");
  EXPECT_EQ(iniValue(mngLocal(), "COMMUNICATE", "mode"), "0");

  // The right one. Text the dialog cannot take is refused before any key is pressed.
  toPassPhrase();
  std::string refused = terminal.command("type shop-pass-\xC3\xA9");
  EXPECT_TRUE(contains(refused, "\"ok\":false")) << refused;
  refused = terminal.command("type " + std::string(32, 'a'));
  EXPECT_TRUE(contains(refused, "takes 31 more characters")) << refused;
  typed = terminal.command("type shop-pass-2024");
  EXPECT_TRUE(contains(typed, "\"ok\":true")) << typed;
  press("ENTER");
  EXPECT_TRUE(traced("+++++ shortcutChangeConnectionType[1] +++++"));
  idle();
  std::string settings = settingsFile();
  EXPECT_EQ(iniValue(settings, "MISC", "HostConnectionType"), "1");
  EXPECT_EQ(iniValue(settings, "WIFI", "WiFiSsid"), "payterm-shop");
  EXPECT_EQ(iniValue(settings, "WIFI", "WiFiPass"), "shop-pass-2024");
  EXPECT_EQ(iniValue(settings, "WIFI", "WiFiSecMode"), "2");
  EXPECT_EQ(iniValue(mngInit(), "COMMUNICATE", "mode"), "5");
  EXPECT_EQ(iniValue(mngLocal(), "COMMUNICATE", "mode"), "5");
  EXPECT_FALSE(contains(terminal.readFile("trace.log"), "shop-pass-2024")) << "the pass phrase reached the trace";

  // Back to GPRS.
  linkChange("1");
  EXPECT_TRUE(traced("+++++ shortcutChangeConnectionType[1] +++++"));
  idle();
  for (int i = 0; i < 50 && iniValue(settingsFile(), "MISC", "HostConnectionType") != "0"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(iniValue(settingsFile(), "MISC", "HostConnectionType"), "0");
  EXPECT_EQ(iniValue(mngInit(), "COMMUNICATE", "mode"), "0");
  EXPECT_EQ(iniValue(mngLocal(), "COMMUNICATE", "mode"), "0");
}

TEST_F(LinkChange, WithoutAWifiModuleOnlyGprsIsOffered) {
  EXPECT_TRUE(contains(terminal.command("device WIFI.Module 0"), "\"ok\":true"));
  std::string screen;
  for (int i = 0; i < 3; ++i) {
    press("F7");
    screen = terminal.command("wait " + uiMessage(50) + " 3000");
    if (contains(screen, "\"ok\":true")) break;
  }
  press(rowNumber(screen, uiMessage(48)));
  screen = waitFor(" 1\\. " + literal(uiMessage(200)));
  EXPECT_FALSE(contains(screen, uiMessage(178))) << screen;
  press("CANCEL");
  idle();
}

}  // namespace
