// The date texts shown and printed: clock values and stored transaction dates turned into compact,
// host and shown forms, Solar Hijri in Persian mode and Gregorian in English mode where the screen
// shows a date. Input texts come from storage, the host or the keypad: they are read only up to
// their terminator, and a missing or non-digit field makes the conversion fail (zeros are shown).
#include "calendar/calendar.h"
#include "calendar/day_number.h"
#include "core/messages.h"

#include <sdk.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include "trace/trace.h"


namespace {

// The number written by the two (or count) digits at text[at..], or -1 when they are not all
// digits or the text ends first.
int numberAt(const char* text, size_t at, size_t count = 2) {
  if (!text || strnlen(text, at + count) < at + count) return -1;
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

// The character at text[at], or '0' past the text's end.
char charAt(const char* text, size_t at) {
  if (!text || strnlen(text, at + 1) < at + 1) return '0';
  return text[at];
}

bool english() { return currentLanguage() == LANGUAGE_ENGLISH; }

}  // namespace

int getSystemDateTimeEx(char* out) {
  if (!out) return -1;
  int now[6] = {0};
  int result = getRtcDateTime(now);
  std::snprintf(out, CALENDAR_TEXT_SIZE, "%02d%02d%02d%02d%02d%02d", now[0], now[1], now[2], now[3],
                now[4], now[5]);
  return result == SDK_OK ? 0 : -1;
}

int getSystemDateTimeBase(char* out, char* weekday) {
  if (!out) return -1;
  int now[6] = {0};
  int result = getRtcDateTime(now);
  int date[3] = {0};
  if (english()) {
    date[0] = 2000 + now[0];
    date[1] = now[1];
    date[2] = now[2];
  } else {
    gregorianToShamsi(now, date);
  }
  std::snprintf(out, CALENDAR_TEXT_SIZE, "%04d/%02d/%02d-%02d:%02d:%02d", date[0], date[1], date[2],
                now[3], now[4], now[5]);
  if (weekday) getWeekDay(now[2], now[1], now[0], weekday);
  return result == SDK_OK ? 0 : -1;
}

int getWeekDay(int day, int month, int year, char* out) {
  // Weekday 0 (Sunday) .. 6 (Saturday) to its message; an unreadable date names Sunday.
  // uimsg: 21 22 23 24 25 26 27
  static const int kWeekdayMessages[7] = {22, 23, 24, 25, 26, 27, 21};
  int message = 22;
  if (year >= 0 && year <= 99 && month >= 1 && month <= 12 && day >= 1 && day <= 31) {
    // A day past the month's end runs on into the next month, as a broken-down time would.
    long dayNumber = calendar::gregorianDayNumber(2000 + year, month, 1) + day - 1;
    message = kWeekdayMessages[calendar::weekdayOfDayNumber(dayNumber)];
  }
  if (out) getUiMessage(message, out);
  return message;
}

int transactionDateTime(const char* compact, char* out) {
  if (!out) return -1;
  int gregorian[3] = {numberAt(compact, 0), numberAt(compact, 2), numberAt(compact, 4)};
  char h1 = charAt(compact, 6), h2 = charAt(compact, 7), m1 = charAt(compact, 8),
       m2 = charAt(compact, 9), s1 = charAt(compact, 10), s2 = charAt(compact, 11);
  if (english()) {
    // Two digits each (numberAt reads two); % 100 tells the compiler so, which sizes the text.
    for (int& v : gregorian) v = v < 0 ? 0 : v % 100;
    std::snprintf(out, CALENDAR_TEXT_SIZE, "%02d/%02d/%02d-%c%c:%c%c:%c%c", gregorian[0],
                  gregorian[1], gregorian[2], h1, h2, m1, m2, s1, s2);
    return 0;
  }
  int shamsi[3] = {0};
  int ok = gregorian[0] >= 0 && gregorianToShamsi(gregorian, shamsi);
  std::snprintf(out, CALENDAR_TEXT_SIZE, "%02d/%02d/%02d-%c%c:%c%c:%c%c", shamsi[0], shamsi[1],
                shamsi[2], h1, h2, m1, m2, s1, s2);
  return ok ? 0 : -1;
}

int transactionDateNtime(const char* date, const char* time, char* out) {
  if (!out) return -1;
  int gregorian[3] = {numberAt(date, 0), numberAt(date, 2), numberAt(date, 4)};
  int shown[3] = {0};
  int ok = gregorian[0] >= 0;
  // English reads the Gregorian calendar wherever a date is shown.
  if (english()) {
    for (int i = 0; ok && i < 3; ++i) shown[i] = gregorian[i] < 0 ? 0 : gregorian[i];
    if (ok) shown[0] += 2000;
  } else {
    ok = ok && gregorianToShamsi(gregorian, shown);
  }
  std::snprintf(out, CALENDAR_TEXT_SIZE, "%04d/%02d/%02d-%c%c:%c%c:%c%c", shown[0] % 10000, shown[1] % 100,
                shown[2] % 100, charAt(time, 0), charAt(time, 1), charAt(time, 2), charAt(time, 3),
                charAt(time, 4), charAt(time, 5));
  return ok ? 0 : -1;
}

namespace {
// The Solar Hijri date of a host text's date part; zeros when it does not convert.
bool hostToShamsi(const char* host, int* shamsi) {
  int year = numberAt(host, 0, 4);
  int gregorian[3] = {year - 2000, numberAt(host, 4), numberAt(host, 6)};
  return year >= 0 && gregorianToShamsi(gregorian, shamsi);
}
int orZero(int v) { return v < 0 ? 0 : v; }
}  // namespace

int shamsiDateTimeText(const char* host, char* out) {
  if (!out) return -1;
  int shamsi[3] = {0};
  bool ok = hostToShamsi(host, shamsi);
  std::snprintf(out, CALENDAR_TEXT_SIZE, "%04d/%02d/%02d-%02d:%02d:%02d", shamsi[0], shamsi[1],
                shamsi[2], orZero(numberAt(host, 8)), orZero(numberAt(host, 10)),
                orZero(numberAt(host, 12)));
  return ok ? 0 : -1;
}

int shamsiDateText(const char* host, char* out) {
  if (!out) return -1;
  int shamsi[3] = {0};
  bool ok = hostToShamsi(host, shamsi);
  std::snprintf(out, CALENDAR_TEXT_SIZE, "%04d/%02d/%02d", shamsi[0], shamsi[1], shamsi[2]);
  return ok ? 0 : -1;
}

int formatDateTime(const char* shown, char* out) {
  if (!out) return -1;
  // Characters 3-4, 6-7, 9-10, 12-13, 15-16, 18-19 (counted from 1): the year's last two digits
  // and each field after it; no conversion.
  static const size_t kPositions[] = {2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
  size_t n = 0;
  for (size_t at : kPositions) {
    if (!shown || strnlen(shown, at + 1) < at + 1) break;
    out[n++] = shown[at];
  }
  out[n] = '\0';
  return n == 12 ? 0 : -1;
}

int shamsiToMiladiSimple(const char* shown, const char* format, char* out) {
  if (!out) return -1;
  out[0] = '\0';
  if (!format || std::strncmp(format, "yyMM", 4) != 0) return -1;
  int shamsi[3] = {numberAt(shown, 0, 4), numberAt(shown, 5), numberAt(shown, 8)};
  int gregorian[3] = {0};
  int ok = shamsiToGregorian(shamsi, gregorian);
  std::snprintf(out, CALENDAR_TEXT_SIZE, "%02d%02d%02d%02d%02d%02d", gregorian[0] % 100,
                gregorian[1], gregorian[2], orZero(numberAt(shown, 11)),
                orZero(numberAt(shown, 14)), orZero(numberAt(shown, 17)));
  return ok ? 0 : -1;
}

int checkTransactionDateSimple(const char* host) {
  int now[6] = {0};
  getRtcDateTime(now);
  char current[8];
  std::snprintf(current, sizeof current, "%02d%02d", now[0] % 100, now[1] % 100);
  // The text's year and month; a short text compares as ending early (it sorts first).
  char transaction[5] = {0};
  if (host && strnlen(host, 2) == 2) std::strncpy(transaction, host + 2, 4);
  int result = std::memcmp(transaction, current, 4);
  TRACE("checkTransactionDateSimple::memcmp(trxDate[%s], curDate[%s]):[%d]", transaction,
            current, result);
  return result;
}

int getNextSystemDateTime(int years, int months, int days, int hours, int minutes, int seconds,
                          char* out) {
  if (!out) return -1;
  int now[6] = {0};
  int result = getRtcDateTime(now);
  // Years and months move the calendar month; a day that month lacks runs on into the next (so
  // the result is never earlier than the offset asks). Days and time add as a count of seconds.
  long monthIndex = (2000L + now[0] + years) * 12 + (now[1] - 1) + months;
  int year = static_cast<int>(monthIndex / 12), month = static_cast<int>(monthIndex % 12) + 1;
  long dayNumber = calendar::gregorianDayNumber(year, month, 1) + now[2] - 1 + days;
  long long second = static_cast<long long>(dayNumber) * 86400 + now[3] * 3600LL + now[4] * 60LL +
                     now[5] + hours * 3600LL + minutes * 60LL + seconds;
  long long daySecond = ((second % 86400) + 86400) % 86400;
  calendar::gregorianFromDayNumber(static_cast<long>((second - daySecond) / 86400), &year, &month,
                                   &now[2]);
  std::snprintf(out, CALENDAR_TEXT_SIZE, "%02d%02d%02d%02d%02d%02d", ((year % 100) + 100) % 100,
                month, now[2], static_cast<int>(daySecond / 3600),
                static_cast<int>(daySecond / 60 % 60), static_cast<int>(daySecond % 60));
  return result == SDK_OK ? 0 : -1;
}
