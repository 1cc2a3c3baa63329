// The terminal's real-time clock: the host clock plus an offset kept in device.ini, so setting the
// terminal's clock never touches the machine's. The host sets the clock from every answer: an
// offset that moves by less than a second (the answer's time has whole seconds) is no change and
// is not written again.
#include <sdk.h>

#include <cmath>
#include <ctime>
#include <string>

#include "core/terminal.h"

namespace {

// device.ini is kept parsed by the SDK, so this costs a look at the file's stamp.
long long offsetSeconds() { return std::atoll(termsdk::deviceValue("CLOCK", "OffsetSeconds", "0").c_str()); }

double hostNowSeconds() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

unsigned char toBcd(int v) { return static_cast<unsigned char>(((v / 10) << 4) | (v % 10)); }

bool fromBcd(unsigned char b, int& out) {
  int hi = b >> 4, lo = b & 15;
  if (hi > 9 || lo > 9) return false;
  out = hi * 10 + lo;
  return true;
}

int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

extern "C" {

int sdkGetRtc(unsigned char* bcd6) {
  if (!bcd6) return SDK_PARA_ERR;
  time_t now = std::time(nullptr) + static_cast<time_t>(offsetSeconds());
  struct tm tm;
  localtime_r(&now, &tm);
  bcd6[0] = toBcd(tm.tm_year % 100);
  bcd6[1] = toBcd(tm.tm_mon + 1);
  bcd6[2] = toBcd(tm.tm_mday);
  bcd6[3] = toBcd(tm.tm_hour);
  bcd6[4] = toBcd(tm.tm_min);
  bcd6[5] = toBcd(tm.tm_sec);
  return SDK_OK;
}

int sdkSetRtc(const unsigned char* bcd6) {
  if (!bcd6) return SDK_PARA_ERR;
  int v[6];
  for (int i = 0; i < 6; ++i)
    if (!fromBcd(bcd6[i], v[i])) return SDK_PARA_ERR;
  int year = 2000 + v[0];
  if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > daysInMonth(year, v[1]) || v[3] > 23 || v[4] > 59 ||
      v[5] > 59)
    return SDK_PARA_ERR;
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = v[1] - 1;
  tm.tm_mday = v[2];
  tm.tm_hour = v[3];
  tm.tm_min = v[4];
  tm.tm_sec = v[5];
  tm.tm_isdst = -1;
  time_t wanted = mktime(&tm);
  if (wanted == static_cast<time_t>(-1)) return SDK_ERR;
  const double drift = static_cast<double>(wanted) - hostNowSeconds() - static_cast<double>(offsetSeconds());
  if (std::fabs(drift) < 1.0) return SDK_OK;
  long long offset = static_cast<long long>(wanted) - static_cast<long long>(std::time(nullptr));
  termsdk::setDeviceValue("CLOCK", "OffsetSeconds", std::to_string(offset));
  termsdk::postDeviceEvent("clock", "\"offset\":" + std::to_string(offset));
  return SDK_OK;
}

}  // extern "C"
