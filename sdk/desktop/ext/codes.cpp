// QR and bar code bitmaps, encoded by libzint and written as 24-bit BMP files that the display and
// the printer draw. zint lays the symbol out one pixel per module; the modules are then widened
// here, so that a bar code always has whole-dot bars a thermal head can burn.
#include <fcntl.h>
#include <sdk.h>
#include <unistd.h>
#include <zint.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/private_files.h"
#include "core/terminal.h"
#include "display/bmp.h"
#include "printer/paper.h"

namespace {

// The longest text handed to the encoder; a QR symbol holds at most 2953 bytes, a bar code far
// less, and zint tells which fits.
constexpr size_t kMaxTextBytes = 4096;
constexpr int kMaxScale = 16;
// Bar height of a bar code, in modules.
constexpr float kBarHeightModules = 40.0f;

void trace(const char* function, int line, const std::string& what) {
  SdkDebugTrace("SDK", "codes.cpp", function, line, "%s", what.c_str());
}

struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

struct Raster {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dark;  // one byte per pixel, 1 dark
};

// One pixel per module (zint's scale 0.5 is one pixel per module), quiet zones included.
bool encode(int symbology, const std::string& text, Raster* out, std::string* why) {
  std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
  if (!symbol) {
    *why = "no memory for the symbol";
    return false;
  }
  symbol->symbology = symbology;
  symbol->scale = 0.5f;
  symbol->show_hrt = 0;
  symbol->output_options = BARCODE_QUIET_ZONES;
  if (symbology != BARCODE_QRCODE) symbol->height = kBarHeightModules;
  const int result = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                                                static_cast<int>(text.size()), 0);
  if (result >= ZINT_ERROR || !symbol->bitmap || symbol->bitmap_width <= 0 || symbol->bitmap_height <= 0) {
    *why = std::string("zint: ") + symbol->errtxt;
    return false;
  }
  out->width = symbol->bitmap_width;
  out->height = symbol->bitmap_height;
  out->dark.resize(static_cast<size_t>(out->width) * out->height);
  for (size_t i = 0; i < out->dark.size(); ++i) out->dark[i] = symbol->bitmap[3 * i] < 128 ? 1 : 0;
  return true;
}

bool writeScaled(const Raster& r, int scale, const std::string& terminalPath, std::string* why) {
  const int width = r.width * scale, height = r.height * scale;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 255);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (r.dark[static_cast<size_t>(y / scale) * r.width + x / scale])
        std::memset(&rgb[(static_cast<size_t>(y) * width + x) * 3], 0, 3);
  const std::vector<uint8_t> bmp = termsdk::encodeBmp24(width, height, rgb);
  const std::string hostPath = termsdk::mapPath(terminalPath);
  if (hostPath.empty()) {
    *why = "path outside the terminal";
    return false;
  }
  int fd = termsdk::openPrivateFile(hostPath, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) {
    *why = "cannot write " + terminalPath;
    return false;
  }
  bool written = ::write(fd, bmp.data(), bmp.size()) == static_cast<ssize_t>(bmp.size());
  written = ::close(fd) == 0 && written;
  if (!written) *why = "cannot write " + terminalPath;
  return written;
}

int createCode(const char* function, int symbology, const char* text, int scale, const char* bmpPath,
               int maxWidthDots) {
  if (!text || !bmpPath || text[0] == '\0' || scale < 1) {
    trace(function, __LINE__, "no text, no file or a scale below 1");
    return SDK_PARA_ERR;
  }
  const size_t length = strnlen(text, kMaxTextBytes + 1);
  if (length > kMaxTextBytes) {
    trace(function, __LINE__, "text too long for any symbol");
    return SDK_ERR;
  }
  Raster raster;
  std::string why;
  if (!encode(symbology, std::string(text, length), &raster, &why)) {
    trace(function, __LINE__, why);
    return SDK_ERR;
  }
  // A symbol wider than the room at that scale gets the widest whole module that fits.
  scale = std::min(scale, kMaxScale);
  if (maxWidthDots > 0 && raster.width * scale > maxWidthDots) scale = maxWidthDots / raster.width;
  if (scale < 1) {
    trace(function, __LINE__, "symbol wider than the paper");
    return SDK_ERR;
  }
  if (!writeScaled(raster, scale, bmpPath, &why)) {
    trace(function, __LINE__, why);
    return SDK_ERR;
  }
  trace(function, __LINE__,
        std::string(bmpPath) + ": " + std::to_string(raster.width * scale) + "x" + std::to_string(raster.height * scale));
  return SDK_OK;
}

}  // namespace

extern "C" {

int sdkExtQRcodeCreateBmp(const char* text, int scale, const char* bmpPath) {
  return createCode("sdkExtQRcodeCreateBmp", BARCODE_QRCODE, text, scale, bmpPath, 0);
}

int sdkExtBarcodeCreateBmp(const char* text, int scale, const char* bmpPath) {
  return createCode("sdkExtBarcodeCreateBmp", BARCODE_CODE128, text, scale, bmpPath,
                    termsdk::printer::kRollWidthDots);
}
}
