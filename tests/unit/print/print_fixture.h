// A terminal with the real message files, a merchant, a loaded printer and helpers that read back
// the tickets it prints (the text transcript line by line, and the image).
#ifndef PAYTERM_TEST_PRINT_FIXTURE_H
#define PAYTERM_TEST_PRINT_FIXTURE_H

#include <gtest/gtest.h>

#include <sdk.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/settings.h"
#include "core/terminal.h"
#include "input/events.h"
#include "print/layout.h"
#include "print/print.h"
#include "record/config_record.h"
#include "record/transaction_record.h"
#include "terminal_root.h"

namespace printtest {

namespace in = termsdk::input;

inline std::string message(int number) {
  char text[MESSAGE_TEXT_SIZE];
  getUiMessage(number, text);
  return text;
}

// The digits of an ASCII text as a Persian right-to-left line needs them: reversed, in Persian
// digits. Written out here so the tests do not lean on the code they check.
inline std::string fa(const std::string& ascii) {
  static const char* const digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
  std::string out;
  for (auto it = ascii.rbegin(); it != ascii.rend(); ++it)
    out += (*it >= '0' && *it <= '9') ? std::string(digits[*it - '0']) : std::string(1, *it);
  return out;
}

// The number of the newest ticket in the printer folder, 0 when there is none.
inline int newestTicket() {
  int newest = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(paytest::rootPath("printer"), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 8 && name.substr(4) == ".txt") newest = std::max(newest, std::stoi(name.substr(0, 4)));
  }
  return newest;
}

inline std::string ticketName(int id, const char* suffix) {
  char name[32];
  std::snprintf(name, sizeof name, "printer/%04d%s", id, suffix);
  return name;
}

inline std::vector<std::string> transcript(int id) {
  std::ifstream in(paytest::rootPath(ticketName(id, ".txt")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One expected line of a transcript: a text alone, or a label and a value with only blanks
// between them.
struct Expect {
  enum Kind { Text, Pair, Dashes } kind = Text;
  std::string label;
  std::string value;
};
inline Expect text(const std::string& t) { return {Expect::Text, t, ""}; }
inline Expect pair(const std::string& label, const std::string& value) { return {Expect::Pair, label, value}; }
inline Expect dashes() { return {Expect::Dashes, "-", ""}; }

inline bool lineMatches(const std::string& line, const Expect& e) {
  if (e.kind == Expect::Dashes) return !line.empty() && line.find_first_not_of('-') == std::string::npos;
  if (e.kind == Expect::Text) return line == e.label;
  if (line.size() < e.label.size() + e.value.size()) return false;
  if (line.compare(0, e.label.size(), e.label) != 0) return false;
  if (line.compare(line.size() - e.value.size(), e.value.size(), e.value) != 0) return false;
  const std::string middle = line.substr(e.label.size(), line.size() - e.label.size() - e.value.size());
  return middle.find_first_not_of(' ') == std::string::npos;
}

inline void expectTranscript(int id, const std::vector<Expect>& expected) {
  const std::vector<std::string> lines = transcript(id);
  ASSERT_EQ(lines.size(), expected.size()) << "ticket " << id;
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(lineMatches(lines[i], expected[i]))
        << "ticket " << id << " line " << i << ": got [" << lines[i] << "] expected [" << expected[i].label
        << "]" << (expected[i].kind == Expect::Pair ? " ... [" + expected[i].value + "]" : "");
}

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    setting = Setting{};
    setting.Language = LANGUAGE_PERSIAN;
    std::snprintf(setting.SerialNo, sizeof setting.SerialNo, "%s", "G3A1234567");
    setting.BalanceWage = 1200;
    readUiMsgFile();
    readRcMsgFile();
    config = ConfigRecord{};
    setField(config.TerminalNo, "12345678");
    setField(config.MerchantNo, "87654321");
    setField(config.MerchantName, "فروشگاه نمونه");
    setField(config.MerchantNameEn, "Sample Store");
    setField(config.MerchantPhone, "02188776655");
    termsdk::setDeviceValue("PRINTER", "Paper", "1");
    in::clearAll();
    printerInit(&setting);
  }
  void TearDown() override {
    in::clearAll();
    termsdk::setDeviceValue("PRINTER", "Paper", "1");
    setting.Language = LANGUAGE_PERSIAN;
  }

  void useLanguage(int language) {
    setting.Language = language;
    printerInit(&setting);
  }
};

}  // namespace printtest

#endif
