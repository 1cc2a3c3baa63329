// Gregorian <-> Solar Hijri conversion against the official calendar.
#include <gtest/gtest.h>

#include <map>

#include "calendar/calendar.h"

namespace {

// The Gregorian date of 1 Farvardin of each Solar Hijri year, and whether that year is a leap year
// (its Esfand has 30 days): the official calendar, written down independently of any arithmetic.
struct NewYear {
  int shamsiYear, month, day;
  bool leap;
};
// Covers 1378 to 1419, so every Gregorian year the day-by-day walk passes from 2000 to 2040 has a
// row.
const NewYear kNewYears[] = {
    {1378, 3, 21, false}, {1379, 3, 20, true},  {1380, 3, 21, false}, {1381, 3, 21, false},
    {1382, 3, 21, false}, {1383, 3, 20, true},  {1384, 3, 21, false}, {1385, 3, 21, false},
    {1386, 3, 21, false}, {1387, 3, 20, true},  {1388, 3, 21, false}, {1389, 3, 21, false},
    {1390, 3, 21, false}, {1391, 3, 20, true},  {1392, 3, 21, false}, {1393, 3, 21, false},
    {1394, 3, 21, false}, {1395, 3, 20, true},  {1396, 3, 21, false}, {1397, 3, 21, false},
    {1398, 3, 21, false}, {1399, 3, 20, true},  {1400, 3, 21, false}, {1401, 3, 21, false},
    {1402, 3, 21, false}, {1403, 3, 20, true},  {1404, 3, 21, false}, {1405, 3, 21, false},
    {1406, 3, 21, false}, {1407, 3, 20, false}, {1408, 3, 20, true},  {1409, 3, 21, false},
    {1410, 3, 21, false}, {1411, 3, 20, false}, {1412, 3, 20, true},  {1413, 3, 21, false},
    {1414, 3, 21, false}, {1415, 3, 20, false}, {1416, 3, 20, true},  {1417, 3, 21, false},
    {1418, 3, 21, false}, {1419, 3, 20, false},
};

struct Date {
  int y, m, d;
  bool operator==(const Date& o) const { return y == o.y && m == o.m && d == o.d; }
};
std::ostream& operator<<(std::ostream& os, const Date& v) {
  return os << v.y << "/" << v.m << "/" << v.d;
}

// Steps one Gregorian day. February gains a day in leap years, so 2024-02-28 goes to the 29th,
// while 1900, a century year not divisible by 400, does not.
Date nextGregorian(Date v) {
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (v.y % 4 == 0 && v.y % 100 != 0) || v.y % 400 == 0;
  int length = kLengths[v.m - 1] + (v.m == 2 && leap);
  if (++v.d > length) {
    v.d = 1;
    // The comma joins both steps under the if: December 31 rolls over to January 1 of the next
    // year.
    if (++v.m > 12) v.m = 1, ++v.y;
  }
  return v;
}

// gregorianToShamsi takes six ints with the year as an offset from 2000 (so 2000 becomes 0), the
// time fields zero, and returns 1 when it converts.
Date gregorianToShamsiOf(Date g) {
  int in[6] = {g.y - 2000, g.m, g.d, 0, 0, 0}, out[3] = {0};
  EXPECT_EQ(gregorianToShamsi(in, out), 1) << g;
  return {out[0], out[1], out[2]};
}

// shamsiToGregorian takes and gives four-digit years and returns 1 when it converts.
Date shamsiToGregorianOf(Date s) {
  int in[3] = {s.y, s.m, s.d}, out[3] = {0};
  EXPECT_EQ(shamsiToGregorian(in, out), 1) << s;
  return {out[0], out[1], out[2]};
}

// Walks every day from 2000-01-01 to 2040-12-31 in both calendars side by side; the Solar Hijri
// walk restarts at each 1 Farvardin of the table, so a month-length slip shows on the day it happens.
TEST(Conversion, EveryDayFrom2000To2040MatchesTheOfficialCalendar) {
  std::map<int, const NewYear*> byGregorianYear;
  // 1 Farvardin of Solar Hijri year Y falls in Gregorian year Y + 621; for example, 1404 + 621 =
  // 2025, whose March 21 opens 1404.
  for (const auto& ny : kNewYears) byGregorianYear[ny.shamsiYear + 621] = &ny;

  Date g{2000, 1, 1};
  // 2000-01-01 is 11 Dey 1378, the known starting point of the independent walk.
  Date s{1378, 10, 11};
  // The Solar Hijri year being walked; its leap flag decides whether Esfand has 29 or 30 days.
  const NewYear* year = &kNewYears[0];
  int mismatches = 0;
  while (g.y <= 2040) {
    auto found = byGregorianYear.find(g.y);
    // On each table new-year date, the walk must have reached 1/1 of that year; otherwise its own
    // day count has slipped and the test stops.
    if (found != byGregorianYear.end() && g.m == found->second->month && g.d == found->second->day) {
      ASSERT_EQ(s, (Date{found->second->shamsiYear, 1, 1})) << "walk out of step at " << g;
      year = found->second;
    }
    Date converted = gregorianToShamsiOf(g);
    Date back = shamsiToGregorianOf(s);
    if (!(converted == s) || !(back == g)) {
      ADD_FAILURE() << g << " -> " << converted << " (official " << s << "), back " << back;
      // The walk stops after eleven mismatches, since one slip would otherwise fail every later
      // day.
      if (++mismatches > 10) return;
    }
    g = nextGregorian(g);
    // Months 1 to 6 have 31 days and months 7 to 11 have 30; month 12 has 30 only in a leap year,
    // taken from the current table row.
    int length = s.m <= 6 ? 31 : s.m <= 11 ? 30 : (year->leap ? 30 : 29);
    if (++s.d > length) {
      s.d = 1;
      if (++s.m > 12) s.m = 1, ++s.y;
    }
  }
}

TEST(Conversion, LeapRulesAgreeWithTheTable) {
  for (const auto& ny : kNewYears) EXPECT_EQ(isShamsiLeapYear(ny.shamsiYear), ny.leap ? 1 : 0) << ny.shamsiYear;
  struct { int year, leap; } gregorian[] = {{1900, 0}, {2000, 1}, {2023, 0}, {2024, 1}, {2100, 0}};
  // Century years: 1900 and 2100 are common years, while 2000, which is divisible by 400, is a
  // leap year.
  for (auto c : gregorian) EXPECT_EQ(isGregorianLeapYear(c.year), c.leap) << c.year;
}

TEST(Conversion, KnownDatesBothWays) {
  // Pairs that sit on each side of a new year and of the 31 Shahrivar to 1 Mehr boundary, plus
  // both ends of the walk.
  struct { Date gregorian, shamsi; } cases[] = {
      {{2021, 3, 21}, {1400, 1, 1}},   {{2021, 3, 20}, {1399, 12, 30}},
      {{2024, 3, 20}, {1403, 1, 1}},   {{2024, 3, 19}, {1402, 12, 29}},
      {{2000, 1, 1}, {1378, 10, 11}},  {{2022, 9, 22}, {1401, 6, 31}},
      {{2022, 9, 23}, {1401, 7, 1}},   {{2025, 12, 7}, {1404, 9, 16}},
      {{2025, 3, 21}, {1404, 1, 1}},   {{2040, 12, 31}, {1419, 10, 11}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gregorianToShamsiOf(c.gregorian), c.shamsi) << c.gregorian;
    EXPECT_EQ(shamsiToGregorianOf(c.shamsi), c.gregorian) << c.shamsi;
  }
  // Both ends of the accepted Solar Hijri range.
  EXPECT_EQ(shamsiToGregorianOf({1300, 1, 1}), (Date{1921, 3, 21}));
  EXPECT_EQ(shamsiToGregorianOf({1500, 12, 29}), (Date{2122, 3, 20}));
}

TEST(Conversion, OutOfRangeInputIsRefusedAndLeavesTheOutput) {
  // Two-digit years: 41 (2041) is past the range; then month 13, month 0, 29 February in the
  // common year 2023, 31 April, day 0, and -101 (1899).
  const int gregorian[][3] = {{41, 1, 1}, {24, 13, 1}, {24, 0, 5}, {23, 2, 29}, {24, 4, 31},
                              {24, 1, 0}, {-101, 12, 31}};
  for (const auto& g : gregorian) {
    // out starts as 7s, so any write made on refusal would show.
    int in[6] = {g[0], g[1], g[2], 0, 0, 0}, out[3] = {7, 7, 7};
    EXPECT_EQ(gregorianToShamsi(in, out), 0) << g[0] << "/" << g[1] << "/" << g[2];
    EXPECT_EQ(out[0], 7);
  }
  // Refused: 1299 and 1501 outside the range, 30 Esfand in the common year 1402, 31 Mehr (month 7
  // has 30 days), month 13, and day 0.
  const int shamsi[][3] = {{1299, 12, 29}, {1501, 1, 1}, {1402, 12, 30}, {1401, 7, 31},
                           {1401, 13, 1}, {1401, 1, 0}};
  for (const auto& s : shamsi) {
    int out[3] = {7, 7, 7};
    EXPECT_EQ(shamsiToGregorian(s, out), 0) << s[0] << "/" << s[1] << "/" << s[2];
    EXPECT_EQ(out[0], 7);
  }
  // The same 30 Esfand is accepted in the leap year 1403.
  int leapEsfand[3] = {1403, 12, 30}, out[3];
  EXPECT_EQ(shamsiToGregorian(leapEsfand, out), 1);
}

}  // namespace
