// The date and time lines: Solar Hijri dates in Persian, Gregorian in English.
#include <sdk.h>

#include <cstdio>
#include <string>

#include "calendar/calendar.h"
#include "core/messages.h"
#include "print/layout.h"
#include "print/print_text.h"
#include "trace/trace.h"

namespace {

// The first n characters of text, each missing or non-digit one taken as '0', so a short or
// damaged stored value prints as zeros instead of being read past its end.
std::string digits(const char* text, size_t n) {
  std::string out(n, '0');
  for (size_t i = 0; text && i < n && text[i]; ++i)
    if (text[i] >= '0' && text[i] <= '9') out[i] = text[i];
  return out;
}

int number(const std::string& s, size_t from, size_t n) { return std::stoi(s.substr(from, n)); }

// year (two digits), month, day -> the shown date's year, month and day in the current language.
void shownDate(int year2, int month, int day, int* out) {
  out[0] = 2000 + year2;
  out[1] = month;
  out[2] = day;
  if (currentLanguage() == LANGUAGE_ENGLISH) return;
  const int gregorian[3] = {year2, month, day};
  int shamsi[3] = {0, 0, 0};
  if (!gregorianToShamsi(gregorian, shamsi)) TRACE("not a date: %02d/%02d/%02d", year2, month, day);
  out[0] = shamsi[0];
  out[1] = shamsi[1];
  out[2] = shamsi[2];
}

int printJustifiedBody(const std::string& label, const std::string& value) {
  return sdkPrintStrJustified(printtext::localized(label).c_str(), printtext::localized(value).c_str(),
                              bodyFont, startAlignment(), 0, 0);
}

}  // namespace

int transactionDateAndTime(const char* dateTime, char* dateOut, char* timeOut) {
  if (!dateOut || !timeOut) return -1;
  const std::string d = digits(dateTime, 14);
  int date[3];
  shownDate(number(d, 2, 2), number(d, 4, 2), number(d, 6, 2), date);
  if (currentLanguage() == LANGUAGE_ENGLISH)
    std::snprintf(dateOut, 16, "20%02d/%02d/%02d", date[0] % 100, date[1], date[2]);
  else
    std::snprintf(dateOut, 16, "%04d/%02d/%02d", date[0], date[1], date[2]);
  std::snprintf(timeOut, 16, "%c%c:%c%c:%c%c", d[8], d[9], d[10], d[11], d[12], d[13]);
  return 0;
}

int printDateTimeEx(const char* dateTime) {
  char date[16], time[16];
  transactionDateAndTime(dateTime, date, time);
  return printJustifiedBody(date, time);
}

int printDateTime(int labelMessage, const char* compact) {
  const std::string d = digits(compact, 12);
  int date[3];
  shownDate(number(d, 0, 2), number(d, 2, 2), number(d, 4, 2), date);
  if (currentLanguage() == LANGUAGE_ENGLISH) date[0] %= 100;
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d-%c%c:%c%c:%c%c", date[0], date[1], date[2], d[6], d[7],
                d[8], d[9], d[10], d[11]);
  return sdkPrintStrJustified(printtext::ui(labelMessage).c_str(), printtext::localized(text).c_str(),
                              bodyFont, startAlignment(), 0, 0);
}

int printCurrentDateTime() {
  int now[6] = {0, 0, 0, 0, 0, 0};
  getRtcDateTime(now);
  int date[3];
  shownDate(now[0], now[1], now[2], date);
  char dateText[24], timeText[24];
  std::snprintf(dateText, sizeof dateText, "%04d/%02d/%02d", date[0], date[1], date[2]);
  std::snprintf(timeText, sizeof timeText, "%02d:%02d:%02d", now[3], now[4], now[5]);
  return printJustifiedBody(dateText, timeText);
}
