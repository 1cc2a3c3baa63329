// The reports menu's entries and the terminal-information screen driven by keys, on a real
// transaction database: what the screen says and what the printer prints for a number that
// matches nothing, a row without an answer, a range that ends before it starts, an empty day, and
// the access code of the configuration ticket.
#include <gtest/gtest.h>

#include <sdk.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../print/print_fixture.h"
#include "../ui/ui_fixture.h"
#include "core/ui_message_ids.h"
#include "menus/merchant_menu.h"
#include "calendar/calendar.h"
#include "core/terminal.h"
#include "storage/database.h"

#include <sqlite3.h>

namespace {

using printtest::newestTicket;
using printtest::transcript;
using uitest::keys;
using uitest::message;
using uitest::rowText;

class ReportsMenu : public printtest::PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    termsdk::display::reset();
    ASSERT_EQ(loadDb(1), SDK_DB_OK);
  }
  // A purchase sent whose answer never came: its row owes a reversal.
  void storeUnanswered() {
    currentTransaction = TransactionRecord{};
    setField(currentTransaction.ProcessCode, "000000");
    setField(currentTransaction.PAN, "6037991234565678");
    setField(currentTransaction.Price, "000001500000");
    setField(currentTransaction.StanNo, "000777");
    setField(currentTransaction.RRN, "401234000777");
    setField(currentTransaction.DateTime, "20240315093015");
    currentTransaction.Status = TS_REQUEST_HAVE_NO_RESPONSE;
    ASSERT_EQ(insertTransaction(), SDK_DB_OK);
  }
  // Rows written straight into the file, as many as a busy terminal keeps.
  static void writeRows(const std::string& sql) {
    char dir[256] = {0};
    sdkSysGetCurAppDir(dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(termsdk::mapPath(std::string(dir) + "DataBase.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  int run(int (*entry)(), const std::string& script) {
    termsdk::display::reset();
    termsdk::input::setScript(keys(script));
    return entry();
  }
};

TEST_F(ReportsMenu, AnyTransactionByStanOrRrn) {
  storeUnanswered();
  const std::string notice = "***" + message(3) + " - " + message(127) + "***";
  const struct {
    const char* keys;
    int result;
    int message;         // on row 2 afterwards, -1 when a ticket is printed instead
  } cases[] = {
      {"1999E", -2, 97},            // a STAN that matches nothing
      {"2401234000778E", -2, 97},   // an RRN that matches nothing
      {"1777E", 0, -1},             // found without an answer: the reversal notice
      {"2401234000777E", 0, -1},
      {"C", -1, 60},
      {"1C", -1, 60},
  };
  for (const auto& c : cases) {
    const int before = newestTicket();
    EXPECT_EQ(run(merchantReportMenuAnyTransaction, c.keys), c.result) << c.keys;
    if (c.message >= 0) {
      EXPECT_EQ(rowText(2), message(c.message)) << c.keys;
      EXPECT_EQ(newestTicket(), before) << c.keys;
    } else {
      ASSERT_GT(newestTicket(), before) << c.keys;
      EXPECT_EQ(transcript(newestTicket()).front(), notice) << c.keys;
    }
  }
}

TEST_F(ReportsMenu, LastTransactionOfAnEmptyDatabase) {
  const int before = newestTicket();
  EXPECT_EQ(run(merchantReportMenuLastTransaction, ""), -2);
  EXPECT_EQ(rowText(2), message(97));
  EXPECT_EQ(newestTicket(), before);
}

TEST_F(ReportsMenu, RangesThatPrintNothing) {
  useLanguage(LANGUAGE_ENGLISH);
  const struct {
    int (*entry)();
    const char* keys;
    int message;
  } cases[] = {
      // The end typed as the first of January, before today (the start).
      {merchantReportMenuDateTimeBased, "EEBBBB0101EE", UI_MSG_RANGE_END_BEFORE_START},
      {merchantReportMenuDailyTransaction, "2", 111},   // a day without transactions
      {merchantReportMenuDailyTransaction, "C", 60},
  };
  for (const auto& c : cases) {
    const int before = newestTicket();
    EXPECT_EQ(run(c.entry, c.keys), -1) << c.keys;
    EXPECT_EQ(rowText(2), message(c.message)) << c.keys;
    EXPECT_EQ(newestTicket(), before) << c.keys;
  }
}

// A day of 10 000 purchases, every fourth declined: the totals cover the whole day, and the listing,
// which takes the first 1024 rows, says on paper how many counted rows it leaves out and when
// they were made.
TEST_F(ReportsMenu, ADayOfMoreRowsThanAReportTakes) {
  useLanguage(LANGUAGE_ENGLISH);
  int today[3] = {0, 0, 0};
  getRtcDate(today);
  char day[16];
  std::snprintf(day, sizeof day, "20%02d%02d%02d", today[0] % 100, today[1], today[2]);
  const std::string sql =
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
      "INSERT INTO Transaction_T (MTI, ProcessCode, PAN, Price, DateTime, StanNo, RRN, ResponseCode, Status) "
      "SELECT '0200', '000000', '603799******7890', '000000001000', '" + std::string(day) +
      "' || printf('%02d%02d%02d', (i / 3600) % 24, (i / 60) % 60, i % 60), printf('%06d', i + 1), "
      "printf('%012d', i), CASE WHEN i % 4 = 3 THEN '51' ELSE '00' END, "
      "CASE WHEN i % 4 = 3 THEN 101 ELSE 100 END FROM n";
  writeRows(sql);
  ASSERT_EQ(getTransactionCount(), 10000);
  const int before = newestTicket();
  EXPECT_EQ(run(merchantReportMenuDailyTransaction, "3"), 0);   // comprehensive
  ASSERT_GT(newestTicket(), before);
  const std::vector<std::string> lines = transcript(newestTicket());
  char shownDay[16];
  std::snprintf(shownDay, sizeof shownDay, "%02d/%02d/%02d-", today[0] % 100, today[1], today[2]);
  // Rows 1024 to 9999 are not listed; of them the counted ones run from row 1024 (00:17:04) to
  // row 9998 (02:46:38): row 9999 is declined.
  const std::vector<printtest::Expect> expected = {
      printtest::pair(message(UI_MSG_NOT_LISTED_COUNT), "6,732"),
      printtest::pair(message(UI_MSG_NOT_LISTED_FROM), std::string(shownDay) + "00:17:04"),
      printtest::pair(message(UI_MSG_NOT_LISTED_TO), std::string(shownDay) + "02:46:38"),
      printtest::pair(message(149), "7,500"),
      printtest::pair(message(150), "7,500,000"),
      printtest::pair(message(11), "7,500"),
      printtest::pair(message(198), "7,500,000")};
  size_t at = 0;
  for (const auto& e : expected) {
    while (at < lines.size() && !printtest::lineMatches(lines[at], e)) ++at;
    EXPECT_LT(at, lines.size()) << "missing, or out of order: " << e.label << " ... " << e.value;
  }
  const auto listed = [&lines](const char* stan) {
    for (const std::string& line : lines)
      if (line.find(std::string(stan) + "-") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(listed("001023")) << "row 1022, the last counted row listed";
  EXPECT_FALSE(listed("001024")) << "row 1023 is declined";
  EXPECT_FALSE(listed("001025")) << "row 1024 is past the listing";
}

// A range typed in the terminal's language, Persian dates converted before the query: rows a
// second either side of each bound and a day either side show that only the range is summed.
TEST_F(ReportsMenu, DateRangeReportInBothLanguages) {
  int today[3] = {0, 0, 0};
  getRtcDate(today);
  const struct {
    int language;
    std::string keys;   // start date and time, end date and time
    int year;           // of the Gregorian day typed
    std::string from, to;   // the head's range lines as printed
  } cases[] = {
      // 1403/01/05 is 24 March 2024.
      {LANGUAGE_PERSIAN, "BBBBBBBBBB14030105EBBBBBBBB093000EBBBBBBBBBB14030105EBBBBBBBB173000E", 2024,
       printtest::fa("1403/01/05-09:30:00"), printtest::fa("1403/01/05-17:30:00")},
      // An English date keeps the proposed year: only month and day are typed again.
      {LANGUAGE_ENGLISH, "BBBB0324EBBBBBBBB093000EBBBB0324EBBBBBBBB173000E", 2000 + today[0] % 100, "", ""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(loadDb(1), SDK_DB_OK);
    useLanguage(c.language);
    const std::string day = std::to_string(c.year) + "0324";
    const std::string before = std::to_string(c.year) + "0323", after = std::to_string(c.year) + "0325";
    const struct {
      std::string dateTime;
      const char* price;
    } rows[] = {{day + "092959", "000000001000"},   {day + "093000", "000000020000"},
                {day + "120000", "000000300000"},   {day + "173000", "000004000000"},
                {day + "173001", "000050000000"},   {before + "120000", "000600000000"},
                {after + "120000", "007000000000"}};
    for (const auto& r : rows) {
      currentTransaction = TransactionRecord{};
      setField(currentTransaction.ProcessCode, "000000");
      setField(currentTransaction.PAN, "6037991234565678");
      setField(currentTransaction.Price, r.price);
      setField(currentTransaction.DateTime, r.dateTime.c_str());
      setField(currentTransaction.ResponseCode, "00");
      currentTransaction.Status = TS_REQUEST_SUCCEED_FINALIZED;
      ASSERT_EQ(insertTransaction(), SDK_DB_OK);
    }
    const int printedBefore = newestTicket();
    EXPECT_EQ(run(merchantReportMenuDateTimeBased, c.keys + "2"), 0) << c.language;   // summary
    ASSERT_GT(newestTicket(), printedBefore) << c.language;
    const std::vector<std::string> lines = transcript(newestTicket());
    const bool persian = c.language == LANGUAGE_PERSIAN;
    char yy[8];
    std::snprintf(yy, sizeof yy, "%02d", c.year % 100);
    const std::string from = persian ? c.from : std::string(yy) + "/03/24-09:30:00";
    const std::string to = persian ? c.to : std::string(yy) + "/03/24-17:30:00";
    const auto number = [persian](const std::string& v) { return persian ? printtest::fa(v) : v; };
    const std::vector<printtest::Expect> expected = {
        printtest::text(message(UI_MSG_DATE_RANGE_REPORT)), printtest::pair(message(112), from),
        printtest::pair(message(114), to), printtest::pair(message(149), number("3")),
        printtest::pair(message(150), number("4,320,000")), printtest::pair(message(11), number("3")),
        printtest::pair(message(198), number("4,320,000"))};
    size_t at = 0;
    for (const auto& e : expected) {
      while (at < lines.size() && !printtest::lineMatches(lines[at], e)) ++at;
      EXPECT_LT(at, lines.size()) << c.language << " missing, or out of order: " << e.label << " ... " << e.value;
    }
  }
}

TEST_F(ReportsMenu, WebReportShowsItsQrCode) {
  setField(config.MerchantNo, "123456789012345");
  std::filesystem::remove(paytest::rootPath("mtd0/res/test_barcode.bmp"));
  EXPECT_EQ(run(merchantReportMenuWebTransaction, "E"), 0);
  EXPECT_TRUE(std::filesystem::exists(paytest::rootPath("mtd0/res/test_barcode.bmp")));
}

TEST_F(ReportsMenu, ClearMenuRowsAndItsAccessCode) {
  setField(setting.TmsLastConnectionTime, "20240315093015");
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_PERSIAN}) {
    useLanguage(language);
    run(clearMenu, "C");
    const int labels[] = {132, 33, 39, 194, 197, 47};
    for (int row = 1; row <= 6; ++row)
      EXPECT_EQ(uitest::rowTexts(row).front(), message(labels[row - 1])) << language << " row " << row;
    // Solar Hijri in both languages; only the digits are the language's.
    const bool english = language == LANGUAGE_ENGLISH;
    EXPECT_EQ(rowText(5), english ? "1401/04/08" : printtest::fa("1401/04/08"));
    EXPECT_EQ(rowText(6), english ? "1402/12/25-09:30:15" : printtest::fa("1402/12/25-09:30:15"));
  }
  const struct {
    const char* keys;
    bool printed;
    int message;
  } cases[] = {{"DE61842095E", true, -1}, {"DE12345678E", false, 102}, {"DEC", false, 60}};
  for (const auto& c : cases) {
    const int before = newestTicket();
    run(clearMenu, c.keys);
    EXPECT_EQ(newestTicket() > before, c.printed) << c.keys;
    if (c.message >= 0) {
      EXPECT_EQ(rowText(2), message(c.message)) << c.keys;
    }
  }
  EXPECT_EQ(transcript(newestTicket()).front(), message(143)) << "the configuration ticket";
}

}  // namespace
