// Reading and setting the terminal clock. The clock holds six BCD bytes (two-digit year, month,
// day, hour, minute, second); nothing keeps a copy of the time in memory, every caller reads afresh.
#include "calendar/calendar.h"

#include <sdk.h>

#include <cctype>
#include <cstring>
#include "trace/trace.h"


namespace {

int fromBcd(unsigned char b) { return (b >> 4) * 10 + (b & 0x0F); }
unsigned char toBcd(int v) { return static_cast<unsigned char>(((v / 10) << 4) | (v % 10)); }

// Reads count digits at text[at..] as a number; false when a character is not a digit or the text
// ends first (the text is never read past its terminator).
bool readDigits(const char* text, size_t at, size_t count, int* value) {
  if (!text || strnlen(text, at + count) < at + count) return false;
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

}  // namespace

int getRtcDateTime(int* out) {
  if (!out) return SDK_PARA_ERR;
  unsigned char bcd[6] = {0};
  int result = sdkGetRtc(bcd);
  if (result != SDK_OK) {
    TRACE("sdkGetRtc failed: %d", result);
    return result;
  }
  for (int i = 0; i < 6; ++i) out[i] = fromBcd(bcd[i]);
  return result;
}

int getRtcDate(int* out) {
  if (!out) return SDK_PARA_ERR;
  int value[6] = {0};
  int result = getRtcDateTime(value);
  if (result == SDK_OK) std::memcpy(out, value, 3 * sizeof(int));
  return result;
}

int getRtcTime(int* out) {
  if (!out) return SDK_PARA_ERR;
  int value[6] = {0};
  int result = getRtcDateTime(value);
  if (result == SDK_OK) std::memcpy(out, value + 3, 3 * sizeof(int));
  return result;
}

int setRtcDateTime(const int* value) {
  if (!value) return SDK_PARA_ERR;
  // The time editor lets hour 24 through; the clock must never receive it.
  for (int i = 0; i < 6; ++i) {
    if (value[i] < 0 || value[i] > 99 || (i == 3 && value[i] > 23)) {
      TRACE("refused %02d%02d%02d%02d%02d%02d", value[0], value[1], value[2], value[3],
                value[4], value[5]);
      return SDK_PARA_ERR;
    }
  }
  unsigned char bcd[6];
  for (int i = 0; i < 6; ++i) bcd[i] = toBcd(value[i]);
  return sdkSetRtc(bcd);
}

int setPosDateTime(const char* date, const char* time) {
  int value[6] = {0};
  int result = SDK_PARA_ERR;
  if (readDigits(date, 2, 2, &value[0]) && readDigits(date, 4, 2, &value[1]) &&
      readDigits(date, 6, 2, &value[2]) && readDigits(time, 0, 2, &value[3]) &&
      readDigits(time, 2, 2, &value[4]) && readDigits(time, 4, 2, &value[5])) {
    result = setRtcDateTime(value);
  }
  TRACE("setSystemDateTime(%.8s - %.6s) : %d", date ? date : "", time ? time : "", result);
  return result;
}

int setDateShamsi(const char* text) {
  int shamsi[3] = {0}, value[6] = {0};
  if (!readDigits(text, 0, 4, &shamsi[0]) || !readDigits(text, 5, 2, &shamsi[1]) ||
      !readDigits(text, 8, 2, &shamsi[2]) || !readDigits(text, 11, 2, &value[3]) ||
      !readDigits(text, 14, 2, &value[4]) || !readDigits(text, 17, 2, &value[5])) {
    TRACE("malformed date-time text");
    return SDK_PARA_ERR;
  }
  int gregorian[3] = {0};
  if (!shamsiToGregorian(shamsi, gregorian) || gregorian[0] < 2000 || gregorian[0] > 2099) {
    TRACE("date %04d/%02d/%02d outside the clock's range", shamsi[0], shamsi[1], shamsi[2]);
    return SDK_PARA_ERR;
  }
  value[0] = gregorian[0] % 100;
  value[1] = gregorian[1];
  value[2] = gregorian[2];
  int result = setRtcDateTime(value);
  TRACE("setDateShamsi(%.19s) : %d", text, result);
  return result;
}
