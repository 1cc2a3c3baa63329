// Day numbers shared by the calendar's conversions and its date arithmetic: every date of either
// calendar maps to a count of days (0 is 1970-01-01), so a conversion is two lookups and adding an
// offset is an addition. Private to the calendar.
#ifndef PAYTERM_CALENDAR_DAY_NUMBER_H
#define PAYTERM_CALENDAR_DAY_NUMBER_H

namespace calendar {

int gregorianMonthLength(int year, int month);
int shamsiMonthLength(int year, int month);

long gregorianDayNumber(int year, int month, int day);
void gregorianFromDayNumber(long dayNumber, int* year, int* month, int* day);

long shamsiDayNumber(int year, int month, int day);
void shamsiFromDayNumber(long dayNumber, int* year, int* month, int* day);

// 0 Sunday .. 6 Saturday.
int weekdayOfDayNumber(long dayNumber);

}  // namespace calendar

#endif
