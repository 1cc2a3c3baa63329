// Leap rules and the conversions between the Gregorian and the Solar Hijri calendar.
#include "calendar/calendar.h"
#include "calendar/day_number.h"

#include <sdk.h>
#include "trace/trace.h"


int isGregorianLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

int isShamsiLeapYear(int year) {
  // The double modulo keeps a negative year in 0..32; year -1 gives remainder 32 instead of -1.
  switch (((year % 33) + 33) % 33) {
    case 1: case 5: case 9: case 13: case 17: case 22: case 26: case 30:
      return 1;
    default:
      return 0;
  }
}

int gregorianToShamsi(const int* date, int* out) {
  if (!date || !out) return 0;
  // The two-digit clock year is widened to long before 2000 is added; date[0] = 5 gives 2005, so
  // the 1900..2040 check accepts date[0] from -100 to 40.
  long year = 2000L + date[0];
  int month = date[1], day = date[2];
  if (year < 1900 || year > 2040 || month < 1 || month > 12 || day < 1 ||
      day > calendar::gregorianMonthLength(static_cast<int>(year), month)) {
    TRACE("gregorianToShamsi out of range: %ld/%d/%d", year, month, day);
    return 0;
  }
  // The Gregorian date becomes a shared day count, which is then read back as a Solar Hijri date.
  // out is written only after the range check passes, so a failure leaves it as the caller set it.
  calendar::shamsiFromDayNumber(calendar::gregorianDayNumber(static_cast<int>(year), month, day),
                                &out[0], &out[1], &out[2]);
  return 1;
}

int shamsiToGregorian(const int* date, int* out) {
  if (!date || !out) return 0;
  int year = date[0], month = date[1], day = date[2];
  if (year < 1300 || year > 1500 || month < 1 || month > 12 || day < 1 ||
      day > calendar::shamsiMonthLength(year, month)) {
    TRACE("shamsiToGregorian out of range: %d/%d/%d", year, month, day);
    return 0;
  }
  calendar::gregorianFromDayNumber(calendar::shamsiDayNumber(year, month, day), &out[0], &out[1],
                                   &out[2]);
  return 1;
}
