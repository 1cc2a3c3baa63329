// The SDK's printer calls. Lines and images are queued in a buffer and printed in one go by
// sdkPrintStartNoRollBack, which renders them with the display's text engine and saves the ticket.
// Nothing the application passes can overrun anything here: a text wider than the roll is fed on
// over as many lines as it needs, images are cut to its width, and the buffer has a ceiling.
#include <sdk.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/terminal.h"
#include "display/bmp.h"
#include "display/text.h"
#include "printer/fonts.h"
#include "printer/paper.h"
#include "printer/tickets.h"

namespace {

namespace pr = termsdk::printer;
namespace text = termsdk::text;

// A longer text cannot fit 384 dots in any font word; measuring it whole would only cost time.
constexpr size_t kMaxTextBytes = 1024;
// A report of the whole transaction database stays far below this many lines.
constexpr size_t kMaxBufferedLines = 200000;
constexpr int kMaxSpacingDots = 400;

struct Buffer {
  std::mutex lock;
  std::vector<pr::Line> lines;
};

Buffer& buffer() {
  static Buffer b;
  return b;
}

#define PRINTER_TRACE(...) SdkDebugTrace("SDK", "printer_api.cpp", __func__, __LINE__, __VA_ARGS__)

text::Style styleFor(unsigned int font) {
  text::Style style;
  if (!pr::styleForFontWord(font, &style))
    PRINTER_TRACE("unknown font word 0x%08X: printed in the body face", font);
  return style;
}

// Widths already measured, by font word and text: a report measures the same labels, blanks and
// dashes on every entry. Bounded; emptied when full.
constexpr size_t kMaxMeasuredTexts = 4096;

int measuredWidth(const std::string& t, unsigned int font) {
  static std::mutex lock;
  static std::map<std::pair<unsigned int, std::string>, int> widths;
  auto key = std::make_pair(font, t);
  {
    std::lock_guard<std::mutex> guard(lock);
    auto it = widths.find(key);
    if (it != widths.end()) return it->second;
  }
  const int width = text::measure(t, styleFor(font)).width;
  std::lock_guard<std::mutex> guard(lock);
  if (widths.size() >= kMaxMeasuredTexts) widths.clear();
  widths.emplace(std::move(key), width);
  return width;
}

// The text cut to at most maxBytes on a character boundary.
std::string boundedText(const char* s, size_t maxBytes) {
  size_t length = strnlen(s, maxBytes + 1);
  std::string t(s, length);
  return t.substr(0, text::characterBoundary(t, maxBytes));
}

// The longest leading part of t, cut at a character boundary, no wider than widthDots.
std::string cutToWidth(const std::string& t, const text::Style& style, int widthDots) {
  std::vector<size_t> ends;  // byte offsets where a character ends
  for (size_t i = 1; i <= t.size(); ++i)
    if (i == t.size() || (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) ends.push_back(i);
  size_t low = 0, high = ends.size();  // the first `low` characters fit; `high` or more do not
  while (high - low > 1) {
    size_t middle = low + (high - low) / 2;
    if (text::measure(t.substr(0, ends[middle - 1]), style).width <= widthDots) low = middle;
    else high = middle;
  }
  return t.substr(0, low == 0 ? 0 : ends[low - 1]);
}

bool isBlank(char c) { return c == ' '; }

// The text in pieces no wider than widthDots, as a thermal printer feeds a long line on: each
// piece breaks after its last blank when it has one (the blanks at the break are not printed),
// otherwise at the last character that fits. Every piece holds at least one character.
std::vector<std::string> wrapToWidth(const std::string& t, const text::Style& style, int widthDots) {
  std::vector<std::string> pieces;
  std::string rest = t;
  while (!rest.empty()) {
    if (text::measure(rest, style).width <= widthDots) {
      pieces.push_back(rest);
      break;
    }
    std::string piece = cutToWidth(rest, style, widthDots);
    if (piece.empty()) {  // not even one character fits: it goes alone
      size_t end = 1;
      while (end < rest.size() && (static_cast<unsigned char>(rest[end]) & 0xC0) == 0x80) ++end;
      piece = rest.substr(0, end);
    }
    size_t next = piece.size();
    if (!isBlank(rest[next])) {
      const size_t blank = piece.find_last_of(' ');
      if (blank != std::string::npos && piece.find_first_not_of(' ') < blank) next = blank, piece.resize(blank);
    }
    while (!piece.empty() && isBlank(piece.back())) piece.pop_back();
    while (next < rest.size() && isBlank(rest[next])) ++next;
    if (!piece.empty()) pieces.push_back(piece);
    rest.erase(0, next);
  }
  return pieces;
}

int queue(pr::Line line) {
  Buffer& b = buffer();
  std::lock_guard<std::mutex> guard(b.lock);
  if (b.lines.size() >= kMaxBufferedLines) {
    PRINTER_TRACE("print buffer full (%zu lines): line dropped", b.lines.size());
    return SDK_ERR;
  }
  b.lines.push_back(std::move(line));
  return SDK_OK;
}

int paperState() {
  return termsdk::deviceInt("PRINTER", "Paper", 1) == 0 ? SDK_PRINT_OUT_OF_PAPER : SDK_OK;
}

}  // namespace

extern "C" {

int sdkPrintInit(void) {
  Buffer& b = buffer();
  std::lock_guard<std::mutex> guard(b.lock);
  b.lines.clear();
  return SDK_OK;
}

int sdkPrintStr(const char* textIn, unsigned int font, int alignment, int offset, int spacing) {
  if (!textIn) return SDK_PARA_ERR;
  pr::Line line;
  line.style = styleFor(font);
  line.text = boundedText(textIn, kMaxTextBytes);
  offset = std::min(std::max(offset, 0), pr::kRollWidthDots - 1);
  const int room = pr::kRollWidthDots - offset;
  // Shaped once: the shape that measured a line is the one drawn on its page.
  text::ShapedText whole = text::shape(line.text, line.style);
  const int wholeWidth = text::extentOf(whole).width;
  std::vector<std::string> pieces{line.text};
  if (wholeWidth > room) {
    pieces = wrapToWidth(line.text, line.style, room);
    whole = nullptr;
    PRINTER_TRACE("line wider than the roll (%d dots): fed on over %zu lines", wholeWidth, pieces.size());
  }
  int result = SDK_OK;
  for (size_t i = 0; i < pieces.size() && result == SDK_OK; ++i) {
    pr::Line piece = line;
    piece.text = pieces[i];
    piece.shaped = whole ? whole : text::shape(piece.text, piece.style);
    const text::Extent ext = text::extentOf(piece.shaped);
    piece.x = pr::placeOnRoll(ext.width, alignment, offset);
    piece.ascent = ext.ascent;
    piece.height = ext.ascent + ext.descent;
    // The spacing asked for goes under the whole line, not between its pieces.
    piece.spacing = i + 1 < pieces.size() ? 0 : std::min(std::max(spacing, 0), kMaxSpacingDots);
    result = queue(std::move(piece));
  }
  return result;
}

}  // extern "C"

namespace {

// For each RGB565 colour, whether it burns: by its luminance, the darker half does. Worked out once
// rather than for every dot of every logo.
const std::vector<uint8_t>& burningColours() {
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(65536);
    for (unsigned c = 0; c < t.size(); ++c) {
      int r = ((c >> 11) & 0x1F) * 255 / 31, g = ((c >> 5) & 0x3F) * 255 / 63, bl = (c & 0x1F) * 255 / 31;
      t[c] = r * 299 + g * 587 + bl * 114 < 128 * 1000;
    }
    return t;
  }();
  return table;
}

}  // namespace

extern "C" {

int sdkPrintBitMap(const char* path, int alignment, int offset) {
  if (!path) return SDK_PARA_ERR;
  std::string hostPath = termsdk::mapPath(path);
  termsdk::Rgb565Image image;
  if (hostPath.empty() || !termsdk::readBmpFile(hostPath, &image)) {
    PRINTER_TRACE("no bitmap at %s: nothing printed", path);
    return SDK_ERR;
  }
  pr::Line line;
  line.isImage = true;
  const char* slash = std::strrchr(path, '/');
  line.text = std::string("[image ") + (slash ? slash + 1 : path) + "]";
  line.imageWidth = std::min(image.width, pr::kRollWidthDots);
  line.height = image.height;
  line.x = pr::placeOnRoll(line.imageWidth, alignment, offset);
  line.dots.assign(static_cast<size_t>(line.imageWidth) * image.height, 255);
  const std::vector<uint8_t>& burns = burningColours();
  for (int y = 0; y < image.height; ++y) {
    const uint16_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
    uint8_t* dots = line.dots.data() + static_cast<size_t>(y) * line.imageWidth;
    for (int x = 0; x < line.imageWidth; ++x)
      if (burns[row[x]]) dots[x] = 0;
  }
  return queue(std::move(line));
}

int sdkPrintStartNoRollBack(void) {
  std::vector<pr::Line> lines;
  {
    Buffer& b = buffer();
    std::lock_guard<std::mutex> guard(b.lock);
    lines.swap(b.lines);
  }
  // The buffer is emptied either way: a ticket that could not print is composed again by its
  // caller, never printed twice.
  if (paperState() != SDK_OK) {
    PRINTER_TRACE("out of paper: %zu lines not printed", lines.size());
    return SDK_PRINT_OUT_OF_PAPER;
  }
  if (lines.empty()) return SDK_OK;
  std::string error;
  if (!pr::saveTicket(lines, &error)) {
    PRINTER_TRACE("ticket not saved: %s", error.c_str());
    return SDK_ERR;
  }
  return SDK_OK;
}

int sdkPrintGetState(int) { return paperState(); }

int sdkMultiGetPntStrDotLen(const char* textIn, unsigned int font) {
  if (!textIn || !*textIn) return 0;
  std::string t = boundedText(textIn, kMaxTextBytes);
  int width = measuredWidth(t, font);
  // Callers divide by the width of a blank: without fonts every character is still one dot.
  return width > 0 ? width : static_cast<int>(t.size());
}

}  // extern "C"
