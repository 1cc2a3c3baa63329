#include "window/roll.h"

#include <algorithm>
#include <string>

#include "core/terminal.h"
#include "display/png.h"
#include "printer/paper.h"
#include "printer/tickets.h"

namespace termsdk::window {
namespace {

constexpr int kWidth = printer::kRollWidthDots;
constexpr int kTearRows = 24;          // blank feed and the tear line between tickets
constexpr int kFeedRowsPerStep = 40;   // how fast paper comes out, a step per frame
// A terminal printing for days keeps only the newest paper in the window.
constexpr size_t kMaxRows = 60000;
constexpr uint32_t kPaper = 0xFFFAFAF5, kInk = 0xFF1E1E1E, kTear = 0xFFB0B0B0, kSlot = 0xFF17171A;

}  // namespace

bool Roll::takeNewPages() {
  if (printer::printedPageCount() == pagesTaken_) return false;
  const std::vector<std::string> pages = printer::printedPages(pagesTaken_);
  pagesTaken_ = printer::printedPageCount();
  for (const std::string& page : pages) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (!readRgbPng(options().root + "/" + page, &w, &h, &rgb) || w != kWidth) continue;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = rgb[i * 3];
    append(grey, w, h);
  }
  scrollBack_ = 0;   // the new paper is what a person looks at
  return !pages.empty();
}

void Roll::append(const std::vector<uint8_t>& dots, int width, int height) {
  if (rows_ > 0) {
    std::vector<uint8_t> tear(static_cast<size_t>(kWidth) * kTearRows, 255);
    for (int x = 0; x < kWidth; x += 8)
      for (int d = 0; d < 4; ++d) tear[static_cast<size_t>(kTearRows / 2) * kWidth + x + d] = 128;
    dots_.insert(dots_.end(), tear.begin(), tear.end());
    rows_ += kTearRows;
  }
  dots_.insert(dots_.end(), dots.begin(), dots.begin() + static_cast<long>(width) * height);
  rows_ += static_cast<size_t>(height);
  if (rows_ > kMaxRows) {
    const size_t drop = rows_ - kMaxRows;
    dots_.erase(dots_.begin(), dots_.begin() + static_cast<long>(drop * kWidth));
    rows_ -= drop;
    shown_ = shown_ > drop ? shown_ - drop : 0;
  }
}

bool Roll::feed() {
  if (shown_ >= rows_) return false;
  shown_ = std::min(rows_, shown_ + kFeedRowsPerStep);
  return true;
}

void Roll::scroll(int rows) {
  const int most = static_cast<int>(shown_);
  scrollBack_ = std::clamp(scrollBack_ + rows, 0, std::max(0, most - 1));
}

// The newest paper out sits at the bottom edge, as it leaves the printer's slot; older paper
// above it, scrolled back by the wheel.
void Roll::draw(Frame& frame, const Rect& where) const {
  frame.fill(where, kSlot);
  const int left = where.x + (where.w - kWidth) / 2;
  frame.fill({left, where.y, kWidth, where.h}, kPaper);
  const long bottomRow = static_cast<long>(shown_) - scrollBack_;   // one past the lowest row drawn
  for (int y = where.h - 1; y >= 0; --y) {
    const long row = bottomRow - (where.h - y);
    if (row < 0) break;
    const uint8_t* line = &dots_[static_cast<size_t>(row) * kWidth];
    for (int x = 0; x < kWidth; ++x)
      if (line[x] != 255) frame.set(left + x, where.y + y, line[x] == 0 ? kInk : kTear);
  }
}

}  // namespace termsdk::window
