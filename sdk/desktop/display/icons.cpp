// The SDK's own status icons, drawn from plain shapes in white so they read on the title bar.
// Only their bars are painted; the bar behind them stays as the application drew it.
#include <sdk/display.h>

#include <algorithm>

#include "display/screen.h"

namespace ds = termsdk::display;

namespace {

constexpr uint16_t kInk = 0xFFFF;
constexpr uint16_t kDim = 0x8410;
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;

void outline(int l, int t, int r, int b, uint16_t c) {
  ds::drawLine(l, t, r, t, c);
  ds::drawLine(l, b, r, b, c);
  ds::drawLine(l, t, l, b, c);
  ds::drawLine(r, t, r, b, c);
}

void battery(int level, int x, int y) {
  outline(x, y + 3, x + 24, y + 16, kInk);
  ds::fillRect(x + 25, y + 7, x + 27, y + 12, kInk);
  if (level == 98) {
    ds::drawLine(x + 4, y + 5, x + 20, y + 14, kRed);
    ds::drawLine(x + 4, y + 14, x + 20, y + 5, kRed);
    return;
  }
  int bars = level == 99 ? 4 : std::max(0, std::min(level, 4));
  for (int i = 0; i < bars; ++i)
    ds::fillRect(x + 3 + i * 5, y + 6, x + 6 + i * 5, y + 13, level == 99 ? kGreen : kInk);
}

void signal(int level, int x, int y) {
  for (int i = 0; i < 5; ++i) {
    int top = y + 16 - 3 * (i + 1);
    ds::fillRect(x + i * 3, top, x + i * 3 + 1, y + 17, i < level ? kInk : kDim);
  }
}

void wifi(int level, int x, int y) {
  // A fan of widening bars, narrow at the bottom.
  for (int i = 0; i < 4; ++i) {
    int half = 1 + i * 2;
    int top = y + 15 - i * 4;
    ds::fillRect(x + 8 - half, top, x + 8 + half, top + 1, i <= level ? kInk : kDim);
  }
}

void operatorMark(int x, int y) {
  outline(x + 1, y + 1, x + 16, y + 16, kInk);
  ds::drawLine(x + 4, y + 13, x + 8, y + 4, kInk);
  ds::drawLine(x + 8, y + 4, x + 12, y + 13, kInk);
}

}  // namespace

extern "C" int sdkDispShowIcon(int icon, int level, int x, int y) {
  switch (icon) {
    case SDK_ICON_BATTERY:
      battery(level, x, y);
      return SDK_OK;
    case SDK_ICON_SIGNAL:
      signal(level, x, y);
      return SDK_OK;
    case SDK_ICON_OPERATOR:
      operatorMark(x, y);
      return SDK_OK;
    case SDK_ICON_WIFI:
      wifi(level, x, y);
      return SDK_OK;
    default:
      return SDK_PARA_ERR;
  }
}
