// The paper roll: what one printed ticket is made of (text lines and images, in order), how it is
// laid out on the 384-dot roll, and how it is cut into pages so that no image grows without bound.
#ifndef TERMSDK_PRINTER_PAPER_H
#define TERMSDK_PRINTER_PAPER_H

#include <cstdint>
#include <string>
#include <vector>

#include "display/text.h"

namespace termsdk::printer {

constexpr int kRollWidthDots = 384;
constexpr int kPageLimitDots = 4000;  // a taller ticket is cut into numbered pages
constexpr int kMarginDots = 8;        // blank paper above and below every page

// One queued line of a ticket: a text, or an image of dots (0 burnt, 255 blank).
struct Line {
  bool isImage = false;
  std::string text;  // the text as printed (already cut to the roll); for an image, its transcript
  text::Style style;
  text::ShapedText shaped;  // the text as measured when queued; null: shaped again when drawn
  int x = 0;         // left edge on the roll
  int ascent = 0;
  int height = 0;    // the line without its spacing
  int spacing = 0;   // blank dots below it
  int imageWidth = 0;
  std::vector<uint8_t> dots;
};

// Horizontal position of something width dots wide: alignment 0 left, 1 centre, 2 right (any
// other value is taken as left), moved inwards by offset dots and kept on the roll.
int placeOnRoll(int width, int alignment, int offset);

// Lines [first, last) of a ticket that share one page.
struct PageSpan {
  size_t first = 0;
  size_t last = 0;
  int heightDots = 0;
};
// Cuts a ticket at line boundaries into pages of at most kPageLimitDots (a single line taller than
// that has a page of its own).
std::vector<PageSpan> paginate(const std::vector<Line>& lines);

// The dots of one page, kRollWidthDots wide and span.heightDots tall, 0 burnt and 255 blank.
std::vector<uint8_t> renderPage(const std::vector<Line>& lines, const PageSpan& span);

}  // namespace termsdk::printer

#endif
