// Day counting in both calendars.
//
// Solar Hijri years follow the 33-year leap rule (isShamsiLeapYear), which gives the official
// calendar's leap years throughout the range the terminal handles. Years are anchored on a fixed
// fact, 1 Farvardin 1379 = 2000-03-20, and counted from it; nothing rests on the 2820-year cycle,
// which drifts from the official calendar from 1404 on.
#include "calendar/day_number.h"

#include "calendar/calendar.h"

namespace calendar {
namespace {

long floorDiv(long a, long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
long floorMod(long a, long b) { return a - floorDiv(a, b) * b; }

// Remainders of the year modulo 33 that make a leap year, in increasing order.
constexpr int kShamsiLeapRemainders[] = {1, 5, 9, 13, 17, 22, 26, 30};

// Leap years among the Solar Hijri years [0, year).
long shamsiLeapYearsBefore(long year) {
  long count = 8 * floorDiv(year, 33);
  long rest = floorMod(year, 33);
  for (int r : kShamsiLeapRemainders) count += r < rest;
  return count;
}

constexpr int kAnchorShamsiYear = 1379;
long anchorDayNumber() { return gregorianDayNumber(2000, 3, 20); }

long farvardinFirst(long year) {
  return anchorDayNumber() + 365 * (year - kAnchorShamsiYear) + shamsiLeapYearsBefore(year) -
         shamsiLeapYearsBefore(kAnchorShamsiYear);
}

}  // namespace

int gregorianMonthLength(int year, int month) {
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kLengths[month - 1] + (month == 2 && isGregorianLeapYear(year));
}

int shamsiMonthLength(int year, int month) {
  if (month < 1 || month > 12) return 0;
  if (month <= 6) return 31;
  if (month <= 11) return 30;
  return 29 + isShamsiLeapYear(year);
}

// The civil-from-days arithmetic on 400-year eras (March-based years put the leap day last).
long gregorianDayNumber(int year, int month, int day) {
  long y = static_cast<long>(year) - (month <= 2);
  long era = floorDiv(y, 400);
  long yearOfEra = y - era * 400;
  long monthFromMarch = month > 2 ? month - 3 : month + 9;
  long dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
  long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void gregorianFromDayNumber(long dayNumber, int* year, int* month, int* day) {
  long z = dayNumber + 719468;
  long era = floorDiv(z, 146097);
  long dayOfEra = z - era * 146097;
  long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  long monthFromMarch = (5 * dayOfYear + 2) / 153;
  *day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  *month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  *year = static_cast<int>(yearOfEra + era * 400 + (*month <= 2));
}

long shamsiDayNumber(int year, int month, int day) {
  long dayOfYear = month <= 7 ? 31 * (month - 1) : 186 + 30 * (month - 7);
  return farvardinFirst(year) + dayOfYear + day - 1;
}

void shamsiFromDayNumber(long dayNumber, int* year, int* month, int* day) {
  // An estimate from the mean year, then corrected by at most a year either way.
  long y = kAnchorShamsiYear + floorDiv((dayNumber - anchorDayNumber()) * 33, 12053);
  while (farvardinFirst(y) > dayNumber) --y;
  while (farvardinFirst(y + 1) <= dayNumber) ++y;
  long dayOfYear = dayNumber - farvardinFirst(y);  // 0-based
  int m = dayOfYear < 186 ? static_cast<int>(dayOfYear / 31) + 1
                          : static_cast<int>((dayOfYear - 186) / 30) + 7;
  *year = static_cast<int>(y);
  *month = m;
  *day = static_cast<int>(dayOfYear - (m <= 7 ? 31 * (m - 1) : 186 + 30 * (m - 7)) + 1);
}

int weekdayOfDayNumber(long dayNumber) {
  return static_cast<int>(floorMod(dayNumber + 4, 7));  // 1970-01-01 was a Thursday
}

}  // namespace calendar
