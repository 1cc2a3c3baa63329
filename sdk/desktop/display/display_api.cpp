// The display family of the SDK interface, on the emulated screen.
#include <sdk/display.h>
#include <sdk/system.h>

#include "core/terminal.h"
#include "display/bmp.h"
#include "sdk/debug.h"
#include "display/screen.h"
#include "display/text.h"

namespace ds = termsdk::display;

extern "C" {

// Only a positive size reaches the screen; zero or less is refused.
int sdkDispSetFontSize(int size) {
  if (size <= 0) return SDK_PARA_ERR;
  ds::setFontSize(size);
  return SDK_OK;
}

int sdkDispGetFontSize(void) { return ds::fontSize(); }

// Only the low 16 bits are kept as the colour, so 0x1F800 draws as 0xF800.
int sdkDispSetFontColor(unsigned int colour) {
  ds::setFontColour(static_cast<uint16_t>(colour));
  return SDK_OK;
}

int sdkDispSetBackColor(unsigned int colour) {
  ds::setBackColour(static_cast<uint16_t>(colour));
  return SDK_OK;
}

int sdkDispGetScreenPixel(int* width, int* height) {
  if (!width || !height) return SDK_PARA_ERR;
  *width = ds::kWidth;
  *height = ds::kHeight;
  return SDK_OK;
}

int sdkDispClearScreen(void) {
  ds::clearScreen();
  return SDK_OK;
}

// The screen rejects a row it does not have, and that is reported as a parameter error.
int sdkDispClearRow(int row) { return ds::clearRow(row) ? SDK_OK : SDK_PARA_ERR; }

int sdkDispClearAt(int left, int top, int right, int bottom) {
  ds::clearRect(left, top, right, bottom);
  return SDK_OK;
}

// A failed write is also reported as a parameter error.
int sdkDispFillRowRam(int row, const char* text, int mode) {
  if (!text) return SDK_PARA_ERR;
  return ds::writeRow(row, text, mode) ? SDK_OK : SDK_PARA_ERR;
}

int sdkDispDrawText(int x, int y, const char* text) {
  if (!text) return SDK_PARA_ERR;
  ds::writeAt(x, y, text);
  return SDK_OK;
}

int sdkDispSetRectColor(int left, int top, int right, int bottom, unsigned int colour) {
  ds::fillRect(left, top, right, bottom, static_cast<uint16_t>(colour));
  return SDK_OK;
}

int sdkDispDrawLine(int x1, int y1, int x2, int y2, unsigned int colour) {
  ds::drawLine(x1, y1, x2, y2, static_cast<uint16_t>(colour));
  return SDK_OK;
}

int sdkDispShowBmp(int x, int y, int width, int height, const char* path) {
  if (!path) return SDK_PARA_ERR;
  // An empty mapped path and an unreadable or undecodable bitmap both take the same traced
  // SDK_ERR.
  std::string host = termsdk::mapPath(path);
  termsdk::Rgb565Image image;
  if (host.empty() || !termsdk::readBmpFile(host, &image)) {
    SdkDebugTrace("SDK", "display_api.cpp", "sdkDispShowBmp", __LINE__, "%s: missing or not a bitmap this SDK reads",
                  path);
    return SDK_ERR;
  }
  // A size of zero or less means the image's own size; drawImage gets both the target size and the
  // source size.
  if (width <= 0) width = image.width;
  if (height <= 0) height = image.height;
  ds::drawImage(x, y, width, height, image.pixels, image.width, image.height);
  return SDK_OK;
}

int sdkDispBrushScreen(void) {
  ds::brush();
  return SDK_OK;
}

unsigned int sdkSysGetColorValue(int index) {
  static const unsigned int palette[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0xFFE0, 0x8410, 0xFFFF};
  // Only indexes 0 to 7 are defined; anything else gives 0x0000.
  if (index < 0 || index >= static_cast<int>(sizeof palette / sizeof palette[0])) return 0x0000;
  return palette[index];
}

// The second argument names a font class of the terminal's own text engine; the desktop keeps
// the size set by sdkDispSetFontSize.
int sdkSysMultiSetLineMode(int mode, int /*fontClass*/, int rowHeight, int /*reserved*/) {
  // The row height must be 12 to 120; mode is accepted but unused.
  if (rowHeight < 12 || rowHeight > 120) return SDK_PARA_ERR;
  (void)mode;
  ds::setRowHeight(rowHeight);
  return SDK_OK;
}

int sdkSysMultiLangInit(int /*codePage*/, int /*mode*/) {
  // Both arguments are ignored, and the result depends only on whether fonts are available.
  return termsdk::text::fontsAvailable() ? SDK_OK : SDK_ERR;
}

int sdkSysGetMaxLetterPerLine(void) {
  int digit = termsdk::text::measure("0", 24).width;
  // The count of digit-wide cells across the screen. For example, a 12-pixel "0" on a 240-pixel
  // width gives 20, and 20 is also the fallback when the measurement is 0.
  return digit > 0 ? ds::kWidth / digit : 20;
}

}  // extern "C"
