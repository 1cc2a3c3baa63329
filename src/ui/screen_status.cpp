// The status icons of the title bar (battery, link signal, operator, incomplete transaction) with
// the date and time on the idle screen, the battery watch that may stop the terminal, and the
// centred bitmap.
#include <sdk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calendar/calendar.h"
#include "core/messages.h"
#include "core/settings.h"
#include "ui/screen.h"
#include "trace/trace.h"


namespace {

constexpr int kIconTop = 5;
constexpr int kBatteryWarningMs = 30000;
constexpr int kBatteryFull = 99;
constexpr int kBatteryError = 98;
constexpr int kHostLinkWiFi = 1;

// Battery memory between calls: whether the low-power warning was already shown since the level
// last was above 0 (or external power was present), whether the battery was last seen full while
// charging, and the step of the charging animation.
bool lowPowerWarned = false;
bool batteryFull = false;
int chargingStep = 0;

void batteryWarning(const char* line1, const char* line2) {
  sdkDispClearScreen();
  sdkDispFillRowRam(1, line1, SDK_DISP_CENTER);
  sdkDispFillRowRam(2, line2, SDK_DISP_CENTER);
  sdkDispBrushScreen();
  waitForKey(kBatteryWarningMs);
}

void dispBatteryIcon(int x) {
  int state = sdkSysGetBatteryStateAndControl();
  bool external = sdkSysIsExPower() == 1;
  int icon;
  if (!external) {
    if (state < 0) {
      TRACE("battery state[%d] on battery: shutting down", state);
      batteryWarning("BAT ERR OR LOW POWER", "SHUTTING DOWN..");
      if (sdkSysIsExPower() == 1) return;
      sdkSysCmd("halt", nullptr);
      return;
    }
    if (state == 0) {
      if (!lowPowerWarned) {
        lowPowerWarned = true;
        batteryWarning("LOW POWER", "PLS CHARGE");
      }
      icon = 0;
    } else {
      lowPowerWarned = false;
      icon = state;
    }
  } else {
    lowPowerWarned = false;
    if (state == kBatteryFull) {
      batteryFull = true;
      icon = kBatteryFull;
    } else if (state == -2) {
      icon = kBatteryError;
    } else if (state >= -1 && state <= 3) {
      if (state == 2) batteryFull = false;
      if (batteryFull) {
        icon = kBatteryFull;
      } else {
        icon = chargingStep;
        chargingStep = (chargingStep + 1) % 4;
      }
    } else {
      icon = kBatteryError;
    }
  }
  sdkDispShowIcon(SDK_ICON_BATTERY, icon, x, kIconTop);
}

int wifiLevel(int strength) {
  if (strength >= 75) return 3;
  if (strength >= 50) return 2;
  if (strength >= 25) return 1;
  return 0;
}

int mobileLevel(int signal) {
  if (signal > 36) return 5;
  if (signal > 31) return 4;
  if (signal > 20) return 3;
  if (signal > 7) return 2;
  if (signal >= 1) return 1;
  return 0;
}

struct OperatorLogo {
  const char* name;
  const char* path;
};
const OperatorLogo kOperatorLogos[] = {
    {"mcinet", "/mtd0/res/mci.bmp"},
    {"mtnirancell", "/mtd0/res/mtn.bmp"},
    {"rightel", "/mtd0/res/rightel.bmp"},
};

void dispOperatorLogo(int x) {
  for (const OperatorLogo& logo : kOperatorLogos) {
    if (std::strcmp(setting.Operator, logo.name) == 0) {
      sdkDispShowBmp(x - 1, kIconTop, 19, 19, logo.path);
      return;
    }
  }
  sdkDispShowIcon(SDK_ICON_OPERATOR, 0, x, kIconTop);
}

void dispLinkIcons(int wifiX, int mobileX, int operatorX) {
  if (setting.HostConnectionType == kHostLinkWiFi) {
    static const char* const kWifiBitmaps[] = {"/mtd0/res/wf1.bmp", "/mtd0/res/wf2.bmp", "/mtd0/res/wf3.bmp",
                                               "/mtd0/res/wf4.bmp"};
    int level = wifiLevel(sdkWIFISignal());
    if (sdkDispShowBmp(wifiX - 8, kIconTop, 19, 19, kWifiBitmaps[level]) != SDK_OK)
      sdkDispShowIcon(SDK_ICON_WIFI, level, wifiX, kIconTop);
    return;
  }
  sdkDispShowIcon(SDK_ICON_SIGNAL, mobileLevel(sdkCommGetSignalLevel()), mobileX, kIconTop);
  dispOperatorLogo(operatorX);
}

// Icons of the title bar: the leftmost is the operator logo, drawn from one pixel left of its
// place; the incomplete-transaction mark takes x 1 to 22 at the left end, and the English date has
// always started at 25.
constexpr int kLeftmostIconUnits = 5;
constexpr int kDateLeft = 25;
constexpr int kDateGap = 2;
constexpr int kDateFontSize = 24;
constexpr int kDateSmallFontSize = 16;
constexpr int kDateSmallestFontSize = 12;

// The width of a text in a font size, as the application can know it: the SDK tells how many
// digits of the 24-pixel font fill a row, which gives the width of a digit; other characters are
// weighed against it (capitals wider, punctuation and spaces narrower, the letters and digits of
// the Persian text a little narrower). An estimate with some room to spare, not a measurement.
int estimatedWidth(const char* text, int fontSize) {
  int letters = screenLettersPerRow > 0 ? screenLettersPerRow : sdkSysGetMaxLetterPerLine();
  if (letters <= 0) letters = 20;
  int tenths = 0;   // width in tenths of a digit
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    if ((c & 0xC0) == 0x80) continue;                              // inside a UTF-8 character
    if (c == 0xE2 && p[1] == 0x80 && p[2] == 0x8C) continue;       // zero-width non-joiner
    if (c >= 0x80) tenths += 9;
    else if (c >= 'A' && c <= 'Z') tenths += 14;
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) tenths += 10;
    else tenths += 6;
  }
  // The row holds between letters and letters + 1 digits: take the middle.
  return tenths * 2 * screenWidth * fontSize / (10 * (2 * letters + 1) * kDateFontSize);
}

// The date and time of the idle screen: Gregorian with the weekday after it in English, the
// weekday and the Solar Hijri date in Persian. They are drawn between the incomplete-transaction
// mark and the link and battery icons, never under them: in font 24 where it fits, otherwise in
// font 16 (on the 320-pixel screen always), and in font 12 should even that be too wide.
void dispDateTime(int iconsLeft) {
  int now[6] = {0};
  getRtcDateTime(now);
  char weekday[MESSAGE_TEXT_SIZE] = "";
  getWeekDay(now[2], now[1], now[0], weekday);
  char date[2 * CALENDAR_TEXT_SIZE];
  bool english = setting.Language == LANGUAGE_ENGLISH;
  if (english) {
    std::snprintf(date, sizeof date, "%02d/%02d/%02d-%02d:%02d", now[0] % 100, now[1], now[2], now[3], now[4]);
  } else {
    int gregorian[3] = {now[0], now[1], now[2]};
    int shamsi[3] = {0};
    gregorianToShamsi(gregorian, shamsi);
    char plain[CALENDAR_TEXT_SIZE];
    std::snprintf(plain, sizeof plain, "%04d/%02d/%02d-%02d:%02d", shamsi[0], shamsi[1], shamsi[2], now[3], now[4]);
    localizeDigits(plain, date);
  }
  char text[CALENDAR_TEXT_SIZE * 2 + MESSAGE_TEXT_SIZE];
  if (english) std::snprintf(text, sizeof text, "%s %s", date, weekday);
  else std::snprintf(text, sizeof text, "%s %s", weekday, date);

  int left = kDateLeft;
  int right = iconsLeft - kDateGap;
  int fontSize = kDateFontSize;
  int width = estimatedWidth(text, fontSize);
  for (int smaller : {kDateSmallFontSize, kDateSmallestFontSize}) {
    if (width <= right - left) break;
    fontSize = smaller;
    width = estimatedWidth(text, fontSize);
  }
  // English starts after the mark; Persian keeps its place further right while it fits, and
  // otherwise ends where the icons begin.
  int x = english ? left : screenWidth - 235;
  if (x + width > right) x = right - width;
  if (x < left) x = left;
  TRACE("date at x[%d] font[%d] estimated width[%d] space[%d..%d]", x, fontSize, width, left, right);

  // Redrawn every second: paint the bar behind the old text first.
  sdkDispSetRectColor(left, 0, right, 31, COLOR_TITLE_BAR);
  sdkDispSetFontSize(fontSize);
  sdkDispSetFontColor(sdkSysGetColorValue(7));
  // A smaller font sits lower, so that it stands in the middle of the bar like the large one.
  sdkDispDrawText(x, kIconTop + (kDateFontSize - fontSize) / 2, text);
  sdkDispSetFontColor(sdkSysGetColorValue(0));
  sdkDispSetFontSize(kDateFontSize);
}

}  // namespace

void drawStatusBar(int withDateTime) {
  // A 128 by 64 screen has the icons at half the offsets.
  int unit = screenWidth == 128 && screenHeight == 64 ? 8 : 16;
  if (withDateTime) dispDateTime(screenWidth - kLeftmostIconUnits * unit - 1);
  dispBatteryIcon(screenWidth - 2 * unit);
  dispLinkIcons(screenWidth - 3 * unit, screenWidth - 4 * unit, screenWidth - 5 * unit);
  dispIncompleteTrxIcon(1);
}

void dispIncompleteTrxIcon(int x) {
  if (setting.IncompleteTransaction == 1) drawBmp(x, kIconTop, 22, 22, "/mtd0/res/settl.bmp");
  else if (setting.IncompleteTransaction == 2) drawBmp(x, kIconTop, 22, 22, "/mtd0/res/rev.bmp");
}

int drawBmpDep(const char* path) {
  if (!path || sdkAccessFile(path) != 1) return -1;
  // Width and height are little-endian 32-bit values at offsets 18 and 22 of the header; a
  // top-down bitmap has a negative height.
  auto readInt = [path](int offset, int* out) {
    unsigned char b[4] = {0};
    int length = 4;
    if (sdkReadFile(path, b, offset, &length) != SDK_FILE_OK || length != 4) return false;
    *out = static_cast<int>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
  };
  int width = 0, height = 0;
  if (!readInt(18, &width)) return -2;
  if (!readInt(22, &height)) return -3;
  // Compared in 64 bits: the magnitude of INT_MIN does not fit an int.
  auto clamp = [](int value, int limit) {
    long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    return static_cast<int>(magnitude > limit ? limit : magnitude);
  };
  width = clamp(width, screenWidth);
  height = clamp(height, screenHeight);
  TRACE("bitmap[%s] drawn %dx%d", path, width, height);
  sdkDispShowBmp((screenWidth - width) / 2, (screenHeight - height) / 2, width, height, path);
  sdkDispBrushScreen();
  return 0;
}
