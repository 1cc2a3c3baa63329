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

// A day of 10 000 approved purchases: the report takes the first 1024 and says so on the screen.
TEST_F(ReportsMenu, ADayOfMoreRowsThanAReportTakes) {
  useLanguage(LANGUAGE_ENGLISH);
  int today[3] = {0, 0, 0};
  getRtcDate(today);
  char day[16];
  std::snprintf(day, sizeof day, "20%02d%02d%02d", today[0] % 100, today[1], today[2]);
  char dir[256] = {0};
  sdkSysGetCurAppDir(dir);
  sqlite3* db = nullptr;
  const std::string sql =
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
      "INSERT INTO Transaction_T (MTI, ProcessCode, PAN, Price, DateTime, StanNo, RRN, ResponseCode, Status) "
      "SELECT '0200', '000000', '603799******7890', '000000001000', '" + std::string(day) +
      "' || printf('%02d%02d%02d', (i / 3600) % 24, (i / 60) % 60, i % 60), printf('%06d', i + 1), "
      "printf('%012d', i), '00', 100 FROM n";
  ASSERT_EQ(sqlite3_open(termsdk::mapPath(std::string(dir) + "DataBase.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  ASSERT_EQ(getTransactionCount(), 10000);
  const int before = newestTicket();
  EXPECT_EQ(run(merchantReportMenuDailyTransaction, "2"), 0);
  EXPECT_EQ(rowText(2), message(UI_MSG_REPORT_CUT));
  ASSERT_GT(newestTicket(), before);
  bool totalShown = false;
  for (const std::string& line : transcript(newestTicket()))
    totalShown = totalShown || printtest::lineMatches(line, printtest::pair(message(11), "1,024"));
  EXPECT_TRUE(totalShown);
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
