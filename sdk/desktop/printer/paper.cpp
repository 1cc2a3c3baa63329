/*
 * Lays printer lines out on a roll of fixed width. placeOnRoll gives a line's left edge, and
 * paginate groups lines into page spans whose heights, margins included, stay within
 * kPageLimitDots. renderPage then draws one span into a byte per dot, 255 blank and 0 burnt.
 * Images burn their zero pixels, and text burns glyph dots at or above the coverage threshold.
 */
#include "printer/paper.h"

#include <algorithm>

namespace termsdk::printer {
namespace {

// A thermal dot is burnt or not: glyph coverage at or above this level burns it.
constexpr uint8_t kBurnCoverage = 110;

int lineTotal(const Line& line) { return line.height + line.spacing; }

}  // namespace

int placeOnRoll(int width, int alignment, int offset) {
  // Width is clamped to the roll and offset to the room left. Alignment 1 centres (offset shifting
  // right, never past the edge), 2 right-aligns with offset measured from the right edge, and
  // anything else left-aligns.
  width = std::min(std::max(width, 0), kRollWidthDots);
  offset = std::min(std::max(offset, 0), kRollWidthDots - width);
  switch (alignment) {
    case 1: return std::min((kRollWidthDots - width) / 2 + offset, kRollWidthDots - width);
    case 2: return kRollWidthDots - width - offset;
    default: return offset;
  }
}

std::vector<PageSpan> paginate(const std::vector<Line>& lines) {
  std::vector<PageSpan> pages;
  PageSpan page;
  page.heightDots = 2 * kMarginDots;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int h = lineTotal(lines[i]);
    // A page always takes at least one line, even a line taller than the limit on its own.
    if (page.last > page.first && page.heightDots + h > kPageLimitDots) {
      pages.push_back(page);
      // The next page starts at line i with both margins counted again.
      page = PageSpan{i, i, 2 * kMarginDots};
    }
    page.last = i + 1;
    page.heightDots += h;
  }
  if (page.last > page.first) pages.push_back(page);
  return pages;
}

std::vector<uint8_t> renderPage(const std::vector<Line>& lines, const PageSpan& span) {
  const int height = span.heightDots;
  std::vector<uint8_t> dots(static_cast<size_t>(kRollWidthDots) * height, 255);
  auto burn = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < kRollWidthDots && y < height) dots[static_cast<size_t>(y) * kRollWidthDots + x] = 0;
  };
  int top = kMarginDots;
  for (size_t i = span.first; i < span.last; ++i) {
    const Line& line = lines[i];
    if (line.isImage) {
      // Rows come from integer division, so a trailing partial row of dots is not drawn.
      const int rows = line.imageWidth > 0 ? static_cast<int>(line.dots.size()) / line.imageWidth : 0;
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < line.imageWidth; ++x)
          if (line.dots[static_cast<size_t>(y) * line.imageWidth + x] == 0) burn(line.x + x, top + y);
    } else if (!line.text.empty()) {
      const text::Blit blit = [&](const text::GlyphMask& g) {
        for (int row = 0; row < g.rows; ++row) {
          const int y = g.top + row;
          if (y < 0 || y >= height) continue;
          const uint8_t* coverage = g.coverage + static_cast<size_t>(row) * g.width;
          uint8_t* out = dots.data() + static_cast<size_t>(y) * kRollWidthDots;
          // Columns are clipped to the roll; rows outside the page are skipped above.
          const int from = std::max(0, -g.left), to = std::min(g.width, kRollWidthDots - g.left);
          for (int col = from; col < to; ++col)
            if (coverage[col] >= kBurnCoverage) out[g.left + col] = 0;
        }
      };
      // A pre-shaped run is drawn as it stands, without shaping the text again.
      if (line.shaped) text::drawGlyphs(line.shaped, line.x, top + line.ascent, blit);
      else text::drawGlyphs(line.text, line.style, line.x, top + line.ascent, blit);
    }
    // The same height plus spacing that paginate summed, so lines fill the page height it
    // computed.
    top += lineTotal(line);
  }
  return dots;
}

}  // namespace termsdk::printer
