// The framebuffer and the text model. Text is drawn without a background so that it can sit on a
// highlight rectangle; opaque drawing removes the texts it covers from the model.
#include "display/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

#include "core/terminal.h"
#include "display/png.h"
#include "display/reading_order.h"
#include "display/text.h"

namespace termsdk::display {
namespace {

constexpr int kRowMargin = 6;  // pixels between a label or value and the screen edge
constexpr int kLabelGap = 6;   // at least this between a label and its value
constexpr int kSmallerSizes[] = {16, 12};

struct State {
  std::mutex lock;
  std::vector<uint16_t> fb = std::vector<uint16_t>(kWidth * kHeight, 0xFFFF);
  int fontSize = 24;
  uint16_t fontColour = 0x0000;
  uint16_t backColour = 0xFFFF;
  int rowHeight = 34;
  bool lastLabelRtl = false;  // direction of the last label or title, for a value on a row alone
  std::vector<TextItem> items;
  uint64_t brushes = 0;
};

State& state() {
  static State s;
  return s;
}

void unpack(uint16_t c, int& r, int& g, int& b) {
  r = ((c >> 11) & 0x1F) * 255 / 31;
  g = ((c >> 5) & 0x3F) * 255 / 63;
  b = (c & 0x1F) * 255 / 31;
}

void putPixel(State& s, int x, int y, uint16_t colour) {
  if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) s.fb[y * kWidth + x] = colour;
}

// Removes the texts whose middle lies in the rectangle (inclusive corners).
void purge(State& s, int left, int top, int right, int bottom) {
  s.items.erase(std::remove_if(s.items.begin(), s.items.end(),
                               [&](const TextItem& t) {
                                 int cx = t.x + t.width / 2, cy = t.y + t.height / 2;
                                 return cx >= left && cx <= right && cy >= top && cy <= bottom;
                               }),
                s.items.end());
}

// Sets n pixels to one colour by doubling copies: every screen change clears the framebuffer, and a
// pixel-by-pixel loop of 16-bit stores was a tenth of a purchase's user time.
void fillPixels(uint16_t* p, size_t n, uint16_t colour) {
  if (n == 0) return;
  p[0] = colour;
  for (size_t done = 1; done < n;) {
    const size_t step = std::min(done, n - done);
    std::memcpy(p + done, p, step * sizeof *p);
    done += step;
  }
}

void fill(State& s, int left, int top, int right, int bottom, uint16_t colour) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  int l = std::max(left, 0), t = std::max(top, 0);
  int r = std::min(right, kWidth - 1), b = std::min(bottom, kHeight - 1);
  if (l <= r && t <= b) {
    const size_t width = static_cast<size_t>(r - l + 1);
    uint16_t* first = s.fb.data() + t * kWidth + l;
    fillPixels(first, width, colour);
    for (int y = t + 1; y <= b; ++y) std::memcpy(s.fb.data() + y * kWidth + l, first, width * sizeof *first);
  }
  purge(s, left, top, right, bottom);
}

int nearestFontSize(int size) {
  static const int sizes[] = {12, 16, 24, 32};
  int best = 24;
  for (int s : sizes)
    if (std::abs(s - size) < std::abs(best - size)) best = s;
  return best;
}

// Draws a text with the top-left corner of its box at (x, top) and records it in the model.
void drawText(State& s, int x, int top, const std::string& text, int row, int mode, int size) {
  text::Extent ext = text::measure(text, size);
  const uint16_t colour = s.fontColour;
  int fr, fg, fb;
  unpack(colour, fr, fg, fb);
  text::Style style;
  style.pixelSize = size;
  // The blend of each coverage over the colour most edge pixels lie on (the first one blended),
  // worked out once per text: -1 until needed.
  int32_t overFirst[256];
  std::fill(std::begin(overFirst), std::end(overFirst), -1);
  int firstUnder = -1;
  auto blend = [&](uint16_t under, int cover) {
    int r, g, b;
    unpack(under, r, g, b);
    r = (fr * cover + r * (255 - cover)) / 255;
    g = (fg * cover + g * (255 - cover)) / 255;
    b = (fb * cover + b * (255 - cover)) / 255;
    return rgb565(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
  };
  // A glyph at a time, clipped once: the idle screen redraws its texts on every tick.
  text::drawGlyphs(text, style, x, top + ext.ascent, [&](const text::GlyphMask& glyph) {
    const int fromRow = std::max(0, -glyph.top), toRow = std::min(glyph.rows, kHeight - glyph.top);
    const int fromCol = std::max(0, -glyph.left), toCol = std::min(glyph.width, kWidth - glyph.left);
    for (int row = fromRow; row < toRow; ++row) {
      const uint8_t* coverage = glyph.coverage + static_cast<size_t>(row) * glyph.width;
      uint16_t* line = s.fb.data() + (glyph.top + row) * kWidth + glyph.left;
      for (int col = fromCol; col < toCol; ++col) {
        const int cover = coverage[col];
        if (cover == 0) continue;
        uint16_t& dst = line[col];
        if (cover == 255) {
          dst = colour;
          continue;
        }
        if (firstUnder < 0) firstUnder = dst;
        if (dst != firstUnder) {
          dst = blend(dst, cover);
          continue;
        }
        if (overFirst[cover] < 0) overFirst[cover] = blend(dst, cover);
        dst = static_cast<uint16_t>(overFirst[cover]);
      }
    }
  });
  if (text.empty()) return;  // nothing drawn, nothing to read
  TextItem item;
  item.row = row;
  item.text = text;
  item.mode = mode;
  item.x = x;
  item.y = top;
  item.width = ext.width;
  item.height = ext.ascent + ext.descent;
  item.rightToLeft = text::hasArabicScript(text);
  s.items.push_back(item);
}

}  // namespace

uint16_t rgb565(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void setFontSize(int size) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.fontSize = nearestFontSize(size);
}

int fontSize() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.fontSize;
}

void setFontColour(uint16_t colour) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.fontColour = colour;
}

void setBackColour(uint16_t colour) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.backColour = colour;
}

void setRowHeight(int pixels) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (pixels >= 12 && pixels <= 120) s.rowHeight = pixels;
}

int rowHeight() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.rowHeight;
}

int rowCount() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return kHeight / s.rowHeight;
}

void clearScreen() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  fillPixels(s.fb.data(), s.fb.size(), s.backColour);
  s.items.clear();
}

void clearRect(int left, int top, int right, int bottom) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  fill(s, left, top, right, bottom, s.backColour);
}

bool clearRow(int row) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (row < 0 || row >= kHeight / s.rowHeight) return false;
  fill(s, 0, row * s.rowHeight, kWidth - 1, (row + 1) * s.rowHeight - 1, s.backColour);
  return true;
}

void fillRect(int left, int top, int right, int bottom, uint16_t colour) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  fill(s, left, top, right, bottom, colour);
}

void drawImage(int x, int y, int width, int height, const std::vector<uint16_t>& pixels,
               int srcWidth, int srcHeight, int transparent) {
  if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
  if (pixels.size() < static_cast<size_t>(srcWidth) * srcHeight) return;
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // The source column of each drawn column, worked out once rather than for every row; only the
  // rows and columns on the screen are visited.
  const int64_t left = x, top = y;
  const int fromCol = static_cast<int>(std::min<int64_t>(std::max<int64_t>(0, -left), width));
  const int toCol = static_cast<int>(std::max<int64_t>(std::min<int64_t>(width, kWidth - left), 0));
  const int fromRow = static_cast<int>(std::min<int64_t>(std::max<int64_t>(0, -top), height));
  const int toRow = static_cast<int>(std::max<int64_t>(std::min<int64_t>(height, kHeight - top), 0));
  if (fromCol >= toCol || fromRow >= toRow) {
    if (transparent < 0) purge(s, x, y, x + width - 1, y + height - 1);
    return;
  }
  std::vector<int> sourceColumn(static_cast<size_t>(toCol));
  for (int dx = fromCol; dx < toCol; ++dx)
    sourceColumn[dx] = static_cast<int>(static_cast<int64_t>(dx) * srcWidth / width);
  for (int dy = fromRow; dy < toRow; ++dy) {
    const int sy = static_cast<int>(static_cast<int64_t>(dy) * srcHeight / height);
    const uint16_t* source = pixels.data() + static_cast<size_t>(sy) * srcWidth;
    uint16_t* line = s.fb.data() + static_cast<size_t>(y + dy) * kWidth;
    for (int dx = fromCol; dx < toCol; ++dx) {
      const uint16_t c = source[sourceColumn[dx]];
      if (transparent >= 0 && c == transparent) continue;
      line[x + dx] = c;
    }
  }
  if (transparent < 0) purge(s, x, y, x + width - 1, y + height - 1);
}

void drawLine(int x1, int y1, int x2, int y2, uint16_t colour) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // Bresenham; long lines off the screen are clipped pixel by pixel.
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (int guard = 0; guard < 4 * (kWidth + kHeight) + dx - dy; ++guard) {
    putPixel(s, x1, y1, colour);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

bool writeRow(int row, const std::string& text, int mode) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (row < 0 || row >= kHeight / s.rowHeight) return false;
  // A text wider than the room its row leaves it is drawn in the largest smaller size that fits,
  // never cut at the screen's edges or run into its row's label.
  int room = kWidth - 2 * kRowMargin;
  if (mode == 19)
    for (const TextItem& t : s.items)
      if (t.row == row && t.mode == 7) room = std::min(room, kWidth - 2 * kRowMargin - t.width - kLabelGap);
  int size = s.fontSize;
  text::Extent ext = text::measure(text, size);
  for (int smaller : kSmallerSizes) {
    if (ext.width <= room) break;
    if (smaller >= size) continue;
    size = smaller;
    ext = text::measure(text, size);
  }
  const bool rtl = text::hasArabicScript(text);
  int x;
  if (mode == 11) {
    x = (kWidth - ext.width) / 2;
  } else if (mode == 19) {
    // The value goes to the other end from its row's label; a value on a row of its own follows
    // the direction of the last label or title shown.
    bool labelRtl = s.lastLabelRtl;
    for (const TextItem& t : s.items)
      if (t.row == row && t.mode == 7) labelRtl = t.rightToLeft;
    x = labelRtl ? kRowMargin : kWidth - ext.width - kRowMargin;
  } else {
    x = rtl ? kWidth - ext.width - kRowMargin : kRowMargin;
  }
  if (mode != 19 && text::hasLetters(text)) s.lastLabelRtl = rtl;
  int top = row * s.rowHeight + (s.rowHeight - (ext.ascent + ext.descent)) / 2;
  drawText(s, x, top, text, row, mode, size);
  return true;
}

void writeAt(int x, int y, const std::string& text) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  text::Extent ext = text::measure(text, s.fontSize);
  int middle = y + (ext.ascent + ext.descent) / 2;
  int row = std::clamp(middle / s.rowHeight, 0, kHeight / s.rowHeight - 1);
  drawText(s, x, y, text, row, kModePositioned, s.fontSize);
}

Model model(Order order) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  Model m;
  for (TextItem t : s.items) {
    if (order == Order::Reading) t.text = text::readingOrder(t.text);
    if (t.row == 0 && t.mode != kModePositioned) {
      if (!m.title.empty()) m.title += " ";
      m.title += t.text;
      m.titleItems.push_back(t);
    } else {
      m.items.push_back(std::move(t));
    }
  }
  std::stable_sort(m.items.begin(), m.items.end(),
                   [](const TextItem& a, const TextItem& b) { return a.row < b.row; });
  return m;
}

std::string modelJson(int language, Order order) {
  Model m = model(order);
  std::string out = "\"title\":\"" + jsonEscape(m.title) + "\",\"rows\":[";
  bool first = true;
  for (const TextItem& t : m.items) {
    if (!first) out += ",";
    first = false;
    out += "{\"row\":" + std::to_string(t.row) + ",\"text\":\"" + jsonEscape(t.text) +
           "\",\"mode\":" + std::to_string(t.mode);
    if (t.mode == kModePositioned)
      out += ",\"x\":" + std::to_string(t.x) + ",\"y\":" + std::to_string(t.y);
    out += "}";
  }
  out += "],\"language\":" + std::to_string(language);
  return out;
}

uint16_t pixel(int x, int y) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
  return s.fb[y * kWidth + x];
}

std::vector<uint16_t> pixels() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.fb;
}

bool writePng(const std::string& hostPath, std::string* error) {
  std::vector<uint16_t> fb = pixels();
  std::vector<uint8_t> rgb(fb.size() * 3);
  for (size_t i = 0; i < fb.size(); ++i) {
    int r, g, b;
    unpack(fb[i], r, g, b);
    rgb[i * 3] = static_cast<uint8_t>(r);
    rgb[i * 3 + 1] = static_cast<uint8_t>(g);
    rgb[i * 3 + 2] = static_cast<uint8_t>(b);
  }
  return writeRgbPng(hostPath, kWidth, kHeight, rgb, error);
}

void brush() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  ++s.brushes;
}

uint64_t brushCount() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.brushes;
}

void reset() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  std::fill(s.fb.begin(), s.fb.end(), 0xFFFF);
  s.fontSize = 24;
  s.fontColour = 0x0000;
  s.backColour = 0xFFFF;
  s.rowHeight = 34;
  s.lastLabelRtl = false;
  s.items.clear();
}

}  // namespace termsdk::display
