// GIF frames into canvases, read by the GIF library from a buffer.
#include "display/gif_decode.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace termsdk::display {
namespace {

constexpr int kMaxSide = 2048;
constexpr int kDefaultDelayMs = 100;
constexpr int kDelayUnitMs = 10;   // GIF delays are in hundredths of a second
// Every frame is kept as a whole canvas: 32 MB of them (four of the largest size, two hundred of
// the 320 x 240 screen), far more than any animation of the terminal needs.
constexpr size_t kMaxTotalPixels = static_cast<size_t>(64) * kMaxSide * kMaxSide / 16;

struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

int readFromBuffer(GifFileType* gif, GifByteType* out, int n) {
  Reader* r = static_cast<Reader*>(gif->UserData);
  size_t left = r->bytes->size() - r->at;
  size_t take = std::min(left, static_cast<size_t>(n < 0 ? 0 : n));
  if (take > 0) std::memcpy(out, r->bytes->data() + r->at, take);
  r->at += take;
  return static_cast<int>(take);
}

uint16_t toRgb565(const GifColorType& c) {
  return static_cast<uint16_t>(((c.Red >> 3) << 11) | ((c.Green >> 2) << 5) | (c.Blue >> 3));
}

GraphicsControlBlock noControl() {
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  gcb.DelayTime = kDefaultDelayMs / kDelayUnitMs;
  return gcb;
}

// Reads the records one by one rather than letting the library slurp the file: the library would
// allocate each image at the size its descriptor claims (up to 65535 x 65535) before a single
// pixel arrives. Each image must lie on the canvas, and all canvases together stay within a bound.
bool decodeRecords(GifFileType* gif, GifAnimation* out) {
  const int w = gif->SWidth, h = gif->SHeight;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  const size_t canvasPixels = static_cast<size_t>(w) * h;
  std::vector<uint16_t> canvas(canvasPixels, 0xFFFF);
  std::vector<GifPixelType> raster;
  GraphicsControlBlock gcb = noControl();
  out->frames.clear();
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &gcb) != GIF_OK)
        return false;
      while (block) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0 || d.Left + d.Width > w || d.Top + d.Height > h ||
        d.Interlace)
      return false;
    if ((out->frames.size() + 1) * canvasPixels > kMaxTotalPixels) return false;
    raster.assign(static_cast<size_t>(d.Width) * d.Height, 0);
    for (int y = 0; y < d.Height; ++y)
      if (DGifGetLine(gif, raster.data() + static_cast<size_t>(y) * d.Width, d.Width) != GIF_OK) return false;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    std::vector<uint16_t> before;
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) before = canvas;
    for (int y = 0; map && y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        int index = raster[static_cast<size_t>(y) * d.Width + x];
        if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
        canvas[static_cast<size_t>(d.Top + y) * w + d.Left + x] = toRgb565(map->Colors[index]);
      }
    }
    out->frames.push_back({canvas, gcb.DelayTime > 0 ? gcb.DelayTime * kDelayUnitMs : kDefaultDelayMs});
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) canvas = before;
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = d.Top; y < d.Top + d.Height; ++y)
        std::fill_n(canvas.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * w + d.Left), d.Width,
                    uint16_t{0xFFFF});
    }
    gcb = noControl();   // a control block governs the one image after it
  }
  if (out->frames.empty()) return false;
  out->width = w;
  out->height = h;
  return true;
}

}  // namespace

bool decodeGif(const std::vector<uint8_t>& bytes, GifAnimation* out) {
  Reader reader{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, readFromBuffer, &error);
  if (!gif) return false;
  bool ok = decodeRecords(gif, out);
  DGifCloseFile(gif, &error);
  return ok;
}

}  // namespace termsdk::display
