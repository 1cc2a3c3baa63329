// A terminal in service with the staff's ways into it: the main menu, a staff menu behind its code,
// a row chosen by its text, the notices an entry ends with (the terminal traces each one, so a
// notice that lasts a few milliseconds at the test's time scale is still seen), and the settings
// files read back.
#ifndef PAYTERM_E2E_STAFF_FIXTURE_H
#define PAYTERM_E2E_STAFF_FIXTURE_H

#include <chrono>
#include <ctime>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "in_service.h"

namespace staff {

using paytest::contains;
using paytest::literal;
using paytest::readText;

constexpr const char* kSupportCode = "57094";
constexpr const char* kSupervisorCode = "48263";
constexpr const char* kMerchantCode = "30716";
constexpr int kMainMenuTitle = 30;
constexpr int kSupervisorPrompt = 123;
constexpr int kSupportPrompt = 124;
constexpr int kSupervisorFirstRow = 65;
constexpr int kSupportFirstRow = 53;
constexpr int kSupervisorLastRow = 201;
constexpr int kSupportLastRow = 57;   // the last row the first page always shows
constexpr int kCancelled = 60;
constexpr int kSuccessful = 61;
constexpr int kFailed = 62;

// A key's value in an INI text; "" when the section or the key is missing.
inline std::string iniValue(const std::string& text, const std::string& section, const std::string& key) {
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[') inside = line == "[" + section + "]";
    else if (inside && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// The terminal clock (the host's plus device.ini's offset) as local broken-down time.
inline std::tm terminalClock(const std::string& deviceIni) {
  long long offset = std::atoll(iniValue(deviceIni, "CLOCK", "OffsetSeconds").c_str());
  std::time_t now = std::time(nullptr) + static_cast<std::time_t>(offset);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

class Staff : public paytest::InService {
 protected:
  int language = 1;   // the texts looked for: 1 English, 0 Persian (set before SetUp)

  std::string text(int message) { return paytest::uiMessage(message, language); }
  bool see(int message, int ms = 15000) { return !keys.waitFor(literal(text(message)), ms).empty(); }
  std::string screen() { return terminal.command("screen"); }

  std::string settingText() { return readText(terminal.root() + "/mtd0/res/setting.ini"); }
  std::string setting(const std::string& section, const std::string& key) {
    return iniValue(settingText(), section, key);
  }
  std::string deviceText() { return readText(terminal.root() + "/device.ini"); }

  // From the idle screen: F1, the menu's row, a code typed at its prompt; false when a screen
  // did not come.
  bool enterCode(char row, int prompt, const std::string& code) {
    keys.press("F1");
    if (!see(kMainMenuTitle)) return false;
    press(row);
    if (!see(prompt)) return false;
    keys.type(code);
    keys.press("ENTER");
    return true;
  }
  // The same with the menu's code; true once its first and last rows of the first page show.
  bool openMenu(char row, int prompt, const std::string& code, int firstRow, int lastRow) {
    return enterCode(row, prompt, code) && see(firstRow) && see(lastRow);
  }
  bool openSupport() {
    return openMenu('3', kSupportPrompt, kSupportCode, kSupportFirstRow, kSupportLastRow);
  }
  bool openSupervisor() {
    return openMenu('2', kSupervisorPrompt, kSupervisorCode, kSupervisorFirstRow, kSupervisorLastRow);
  }
  // Once the marked row of a choice shows ("2. On  *"), the whole choice is drawn.
  bool seeMarked(const std::string& row) { return !keys.waitFor(literal(row)).empty(); }

  // The number of the shown row whose text begins with the message; 0 when no row does.
  int rowOf(int message) {
    std::smatch m;
    const std::string shown = screen();
    static const std::string digit = "([1-9]|\xDB[\xB1-\xB9])";
    if (!std::regex_search(shown, m, std::regex("\"text\":\" " + digit + "\\. " + literal(text(message)))))
      return 0;
    const std::string d = m[1];
    return d.size() == 1 ? d[0] - '0' : static_cast<unsigned char>(d[1]) - 0xB0;
  }
  // Presses the number of that row; false when no row shows the message.
  bool choose(int message) {
    if (!see(message)) return false;
    int row = rowOf(message);
    if (row == 0) return false;
    press(static_cast<char>('0' + row));
    return true;
  }

  // Where the trace stands now: what an entry traces from here on is looked for after it.
  size_t mark() { return trace().size(); }
  bool tracedAfter(size_t from, const std::string& line, int ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (trace().find(line, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  bool noticed(size_t from, int message) { return tracedAfter(from, "notice [" + std::to_string(message) + "]"); }
  // The notices shown since the mark, in order.
  std::vector<int> noticesAfter(size_t from) {
    std::vector<int> found;
    static const std::regex notice(R"(notice \[(\d+)\])");
    const std::string since = trace().substr(from);
    for (auto it = std::sregex_iterator(since.begin(), since.end(), notice); it != std::sregex_iterator(); ++it)
      found.push_back(std::stoi((*it)[1]));
    return found;
  }

  // Back at the idle screen: the menu shown again is left with Cancel (one left alone times out).
  bool leave(int firstRow) {
    if (see(firstRow, 3000)) press('C');
    return backToIdle();
  }

  // The demo card's purchase of the amount from the idle screen to the idle screen again.
  std::string purchase(const std::string& amount) {
    std::string keysTyped = amount + "E";
    std::string why = walk(paytest::kDemoTrack2,
                           {{"Choose a service", "1"}, {"Enter amount", keysTyped.c_str()}, {"Enter PIN", "1234E"}});
    if (why.empty() && !backToIdle()) why = "not back at the idle screen: " + screen();
    return why.empty() ? settled() : why;
  }
  // Waits until every stored row has finished with the host (the advice follows the receipt).
  std::string settled() {
    static const std::regex status("TS_[A-Z_0-9]+");
    for (int i = 0; i < 100; ++i) {
      const std::string rows = storedRows();
      bool open = false;
      for (auto it = std::sregex_iterator(rows.begin(), rows.end(), status); it != std::sregex_iterator(); ++it)
        open = open || it->str() != "TS_REQUEST_SUCCEED_FINALIZED";
      if (!open && contains(settingText(), "IncompleteTransaction=0")) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "rows not settled: " + storedRows();
  }
};

}  // namespace staff

#endif
