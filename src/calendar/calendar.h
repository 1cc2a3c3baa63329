// The Solar Hijri (Shamsi) calendar, the terminal clock and the date texts shown and printed.
//
// The clock and the host speak Gregorian; every date a Persian-speaking user sees or types is
// Solar Hijri. In English mode the routines that show dates use the Gregorian calendar instead.
//
// A date-time value is six ints: year, month, day, hour, minute, second. Values read from the clock
// carry a two-digit year (0..99, meaning 2000 + year). A converted date is three ints: year (four
// digits), month, day. Conversions return 1 on success and 0 for an input out of range, leaving
// their output as the caller initialised it.
#ifndef PAYTERM_CALENDAR_CALENDAR_H
#define PAYTERM_CALENDAR_CALENDAR_H

// Every text output of this file fits in a buffer of this size (terminator included).
#define CALENDAR_TEXT_SIZE 32

int isGregorianLeapYear(int year);
int isShamsiLeapYear(int year);

// date: two-digit Gregorian year (2000 is added), month, day; the Gregorian years 1900 to 2040
// are accepted. out: Solar Hijri year, month, day.
int gregorianToShamsi(const int* date, int* out);
// date: Solar Hijri year (1300 to 1500), month, day. out: four-digit Gregorian year, month, day.
int shamsiToGregorian(const int* date, int* out);

// The clock. getRtcDateTime fills six ints; getRtcDate the first three (year, month, day);
// getRtcTime three ints (hour, minute, second). They return the SDK result of reading the clock.
int getRtcDateTime(int* out);
int getRtcDate(int* out);
int getRtcTime(int* out);
// Writes a date-time value (two-digit year) to the clock; returns the SDK result. A field that
// cannot be a clock value (an hour above 23, anything outside 0..99) is refused with SDK_PARA_ERR.
int setRtcDateTime(const int* value);
// Sets the clock from a host answer: date "YYYYMMDD", time "hhmmss".
int setPosDateTime(const char* date, const char* time);
// Sets the clock from a shown Solar Hijri date-time "YYYY/MM/DD-hh:mm:ss".
int setDateShamsi(const char* text);

// Texts. "compact" is YYMMDDhhmmss (Gregorian), "host" is YYYYMMDDhhmmss (Gregorian), "shown" is
// "YYYY/MM/DD-hh:mm:ss". Outputs hold at least CALENDAR_TEXT_SIZE bytes; weekday names are UI
// messages and need a UI message buffer.
int getSystemDateTimeEx(char* out);
int getSystemDateTimeBase(char* out, char* weekday);
// day, month, two-digit Gregorian year; out receives the weekday's name (UI messages 21 to 27).
int getWeekDay(int day, int month, int year, char* out);
int transactionDateTime(const char* compact, char* out);
int transactionDateNtime(const char* date, const char* time, char* out);
int shamsiDateTimeText(const char* host, char* out);
int shamsiDateText(const char* host, char* out);
int formatDateTime(const char* shown, char* out);
int shamsiToMiladiSimple(const char* shown, const char* format, char* out);
// 0 when the host text's year and month equal the clock's; negative when they sort before it.
int checkTransactionDateSimple(const char* host);
// The clock plus the offsets, as a compact text. Days carry by the real length of each month.
int getNextSystemDateTime(int years, int months, int days, int hours, int minutes, int seconds,
                          char* out);

#endif
