// The date texts shown and printed, in both languages, and the date arithmetic on the clock.
#include <gtest/gtest.h>

#include <sdk.h>

#include <string>

#include "calendar/calendar.h"
#include "core/messages.h"
#include "core/settings.h"
#include "terminal_root.h"

namespace {

// The language is set to Persian both before and after each test, so a test that switches to
// English cannot carry it into the next one.
class DateText : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    setting.Language = LANGUAGE_PERSIAN;
  }
  void TearDown() override { setting.Language = LANGUAGE_PERSIAN; }
  // The year is two digits past 2000, as setRtcDateTime takes it.
  static void setClock(int y, int mo, int d, int h, int mi, int s) {
    int v[6] = {y, mo, d, h, mi, s};
    ASSERT_EQ(setRtcDateTime(v), SDK_OK);
  }
};

using Formatter = int (*)(const char*, char*);

TEST_F(DateText, StoredDatesInBothLanguages) {
  // Each formatter reads an input text and writes out a text. transactionDateTime gives Solar
  // Hijri in Persian but passes the Gregorian two-digit date through in English. Year 41 falls
  // outside the range and shows as 00/00/00 in Persian only. Missing seconds come out as 00.
  struct {
    const char* name;
    Formatter format;
    const char* input;
    const char* persian;
    const char* english;
  } cases[] = {
      {"transactionDateTime", transactionDateTime, "251207102030", "1404/09/16-10:20:30",
       "25/12/07-10:20:30"},
      {"transactionDateTime, last of Esfand", transactionDateTime, "210320235959",
       "1399/12/30-23:59:59", "21/03/20-23:59:59"},
      {"transactionDateTime, out of range", transactionDateTime, "411207102030",
       "00/00/00-10:20:30", "41/12/07-10:20:30"},
      {"transactionDateTime, short text", transactionDateTime, "2512071020", "1404/09/16-10:20:00",
       "25/12/07-10:20:00"},
      {"shamsiDateTimeText", shamsiDateTimeText, "20251207102030", "1404/09/16-10:20:30",
       "1404/09/16-10:20:30"},
      {"shamsiDateText", shamsiDateText, "20240319", "1402/12/29", "1402/12/29"},
      {"shamsiDateText, not a date", shamsiDateText, "2024x319", "0000/00/00", "0000/00/00"},
      {"formatDateTime", formatDateTime, "1404/09/16-10:20:30", "040916102030", "040916102030"},
      {"formatDateTime, short", formatDateTime, "1404/09", "0409", "0409"},
  };
  for (const auto& c : cases) {
    for (int language : {LANGUAGE_PERSIAN, LANGUAGE_ENGLISH}) {
      setting.Language = language;
      // The buffer is pre-filled so that a formatter writing nothing would fail the comparison.
      char out[CALENDAR_TEXT_SIZE] = "garbage";
      c.format(c.input, out);
      EXPECT_STREQ(out, language == LANGUAGE_PERSIAN ? c.persian : c.english)
          << c.name << " in language " << language;
    }
  }
}

// English shows the Gregorian date here too: a Solar Hijri date on an English result screen
// read as a wrong date.
TEST_F(DateText, DateAndTimeApartFollowTheLanguagesCalendar) {
  struct {
    int language;
    const char* shown;
  } cases[] = {{LANGUAGE_PERSIAN, "1403/01/01-00:01:02"}, {LANGUAGE_ENGLISH, "2024/03/20-00:01:02"}};
  for (const auto& c : cases) {
    setting.Language = c.language;
    char out[CALENDAR_TEXT_SIZE];
    // The date (yyMMdd) and the time (HHmmss) come in apart. 2024-03-20 is 1 Farvardin 1403 in
    // Persian and keeps its four-digit Gregorian year in English.
    transactionDateNtime("240320", "000102", out);
    EXPECT_STREQ(out, c.shown) << c.language;
  }
}

TEST_F(DateText, ShownShamsiToCompactGregorian) {
  char out[CALENDAR_TEXT_SIZE];
  // For the pattern yyMMddHHmmss, 1404/09/16-10:20:30 becomes 2025-12-07 10:20:30.
  shamsiToMiladiSimple("1404/09/16-10:20:30", "yyMMddHHmmss", out);
  EXPECT_STREQ(out, "251207102030");
  // The pattern ddMMyy yields an empty text.
  shamsiToMiladiSimple("1404/09/16-10:20:30", "ddMMyy", out);
  EXPECT_STREQ(out, "");
}

TEST_F(DateText, ClockTextsFollowTheLanguage) {
  setClock(25, 12, 5, 9, 8, 7);  // a Friday
  char out[CALENDAR_TEXT_SIZE], weekday[MESSAGE_TEXT_SIZE], expected[MESSAGE_TEXT_SIZE];
  getSystemDateTimeEx(out);
  // Only ten characters are compared, down to the minute, because the second may have ticked.
  EXPECT_EQ(std::string(out).substr(0, 10), "2512050908");
  getSystemDateTimeBase(out, weekday);
  // 2025-12-05 is 14 Azar 1404; the weekday text must equal UI message 27.
  EXPECT_EQ(std::string(out).substr(0, 17), "1404/09/14-09:08:");
  getUiMessage(27, expected);
  EXPECT_STREQ(weekday, expected);
  setting.Language = LANGUAGE_ENGLISH;
  getSystemDateTimeBase(out, weekday);
  EXPECT_EQ(std::string(out).substr(0, 17), "2025/12/05-09:08:");
}

// getWeekDay takes a day, a month and a two-digit year, returns a message number and writes that
// message's text. The cases use 21 for Saturday, 22 for Sunday, 26 for Thursday and 27 for Friday.
// Impossible dates also return 22.
TEST_F(DateText, WeekdayMessages) {
  struct { int day, month, year, message; } cases[] = {
      {5, 12, 25, 27},   // Friday
      {6, 12, 25, 21},   // Saturday
      {7, 12, 25, 22},   // Sunday
      {1, 1, 0, 21},     // 2000-01-01, a Saturday
      {29, 2, 24, 26},   // Thursday, leap day
      {32, 1, 25, 22},   // not a date: Sunday
      {1, 13, 25, 22},
      {1, 1, -1, 22},
  };
  for (const auto& c : cases) {
    char out[MESSAGE_TEXT_SIZE], expected[MESSAGE_TEXT_SIZE];
    EXPECT_EQ(getWeekDay(c.day, c.month, c.year, out), c.message) << c.day << "/" << c.month;
    getUiMessage(c.message, expected);
    EXPECT_STREQ(out, expected);
  }
}

// Compares the month of a yyyyMMddHHmmss text with the clock's month. Any day of December 2025
// gives 0, an earlier month gives a negative value, a later one a positive value, and a short or
// empty text a nonzero value.
TEST_F(DateText, TransactionMonthAgainstTheClock) {
  setClock(25, 12, 7, 10, 0, 0);
  EXPECT_EQ(checkTransactionDateSimple("20251201000000"), 0);
  EXPECT_LT(checkTransactionDateSimple("20251130235959"), 0);
  EXPECT_LT(checkTransactionDateSimple("20241231000000"), 0);
  EXPECT_GT(checkTransactionDateSimple("20260101000000"), 0);
  EXPECT_NE(checkTransactionDateSimple("2025"), 0);
  EXPECT_NE(checkTransactionDateSimple(""), 0);
}

// The offset is added to the clock and written as yyMMddHHmmss. For example, 2025-01-31 plus one
// month overflows February's 28 days by three, giving March 3, and 90 minutes carry into one hour
// and thirty.
TEST_F(DateText, NextDateTimeCarriesByRealMonthLengths) {
  struct {
    int clock[6];
    int offset[6];  // years, months, days, hours, minutes, seconds
    const char* next;
  } cases[] = {
      {{25, 12, 7, 10, 20, 30}, {0, 0, 0, 1, 0, 0}, "251207112030"},
      {{25, 1, 31, 23, 30, 0}, {0, 0, 0, 1, 0, 0}, "250201003000"},
      {{24, 2, 28, 23, 30, 0}, {0, 0, 0, 1, 0, 0}, "240229003000"},   // leap year
      {{25, 2, 28, 23, 30, 0}, {0, 0, 0, 1, 0, 0}, "250301003000"},
      {{25, 12, 31, 23, 59, 59}, {0, 0, 0, 0, 0, 1}, "260101000000"},
      {{25, 4, 30, 12, 0, 0}, {0, 0, 30, 0, 0, 0}, "250530120000"},
      {{25, 1, 31, 12, 0, 0}, {0, 1, 0, 0, 0, 0}, "250303120000"},    // no 31 February
      {{25, 11, 15, 12, 0, 0}, {0, 2, 0, 0, 0, 0}, "260115120000"},
      {{25, 6, 1, 12, 0, 0}, {1, 0, 0, 0, 90, 0}, "260601133000"},
  };
  for (const auto& c : cases) {
    setClock(c.clock[0], c.clock[1], c.clock[2], c.clock[3], c.clock[4], c.clock[5]);
    char out[CALENDAR_TEXT_SIZE];
    getNextSystemDateTime(c.offset[0], c.offset[1], c.offset[2], c.offset[3], c.offset[4],
                          c.offset[5], out);
    // The clock may tick between setting and reading: compare down to the minute.
    EXPECT_EQ(std::string(out).substr(0, 10), std::string(c.next).substr(0, 10)) << c.next;
  }
}

}  // namespace
