// The merchant's reports and the terminal-information screen on a terminal in service: the idle
// CLEAR key shows who the terminal is in either language, and the daily summary after three
// purchases counts and sums them.
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "in_service.h"

namespace {

using namespace paytest;

// ASCII digits as Persian digits, in the same order.
std::string persianDigits(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += c >= '0' && c <= '9' ? std::string("\xDB") + static_cast<char>(0xB0 + (c - '0')) : std::string(1, c);
  return out;
}

// The six rows' labels and their numbers, in the screen's language.
void expectInformationRows(Keypad& keys, TerminalProcess& terminal, int language) {
  keys.press("CLEAR");
  const std::string screen = keys.waitFor(literal(uiMessage(132, language)), 15000);
  ASSERT_FALSE(screen.empty()) << terminal.command("screen");
  for (int label : {132, 33, 39, 194, 197, 47})
    EXPECT_TRUE(contains(screen, uiMessage(label, language))) << label << ": " << screen;
  // The numbers as a person reads them, in Persian digits in Persian.
  for (const char* value : {"12345678", "123456789012345", "G3QMR202206291002"}) {
    const std::string shown = language == 1 ? value : persianDigits(value);
    EXPECT_TRUE(contains(screen, shown)) << shown << ": " << screen;
  }
  // The build date (29 June 2022) in Solar Hijri in both languages.
  const std::string built = language == 1 ? "1401/04/08" : persianDigits("1401/04/08");
  EXPECT_TRUE(contains(screen, built)) << screen;
  keys.press("CANCEL");
  EXPECT_FALSE(keys.waitFor("G3QMR", 20000).empty());
}

class Reports : public InService {};

TEST_F(Reports, ClearShowsTheTerminalInformationInEnglish) { expectInformationRows(keys, terminal, 1); }

class PersianReports : public InService {
 protected:
  void SetUp() override {
    settings.push_back({"MISC", "Language", "0"});
    InService::SetUp();
  }
};

TEST_F(PersianReports, ClearShowsTheTerminalInformationInPersian) { expectInformationRows(keys, terminal, 0); }

TEST_F(Reports, DailySummaryCountsAndSumsThreePurchases) {
  for (const char* amount : {"120000E", "250000E", "30000E"}) {
    ASSERT_EQ(walk(kDemoTrack2, {{"Choose a service", "1"}, {"Enter amount", amount}, {"Enter PIN", "1234E"}}), "");
    ASSERT_TRUE(backToIdle());
  }
  // The report counts finished rows: wait for the three advices to settle.
  for (int i = 0; i < 100; ++i) {
    const std::string rows = storedRows();
    int finished = 0;
    for (size_t at = rows.find("TS_REQUEST_SUCCEED_FINALIZED"); at != std::string::npos;
         at = rows.find("TS_REQUEST_SUCCEED_FINALIZED", at + 1))
      ++finished;
    if (finished == 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  keys.press("F1");
  ASSERT_FALSE(keys.waitFor(literal(uiMessage(41))).empty()) << terminal.command("screen");
  keys.press("1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  keys.type("30716");
  keys.press("ENTER");
  ASSERT_FALSE(keys.waitFor(literal(uiMessage(95))).empty()) << terminal.command("screen");
  keys.press("3");
  ASSERT_FALSE(keys.waitFor(literal(uiMessage(108))).empty()) << terminal.command("screen");
  const size_t before = ticketTexts().size();
  keys.press("4");
  ASSERT_FALSE(keys.waitFor(literal(uiMessage(117))).empty()) << terminal.command("screen");
  keys.press("2");
  std::string report;
  for (int i = 0; i < 100 && report.empty(); ++i) {
    const std::vector<std::string> tickets = ticketTexts();
    if (tickets.size() > before && contains(tickets.back(), uiMessage(198))) report = tickets.back();
    else std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(report.empty()) << trace();
  const std::string count = uiMessage(149), sum = uiMessage(150), total = uiMessage(198);
  EXPECT_TRUE(std::regex_search(report, std::regex("\n" + literal(count) + " +3\n"))) << report;
  EXPECT_TRUE(std::regex_search(report, std::regex("\n" + literal(sum) + " +400,000\n"))) << report;
  EXPECT_TRUE(std::regex_search(report, std::regex("\n" + literal(total) + " +400,000\n"))) << report;
}

}  // namespace
