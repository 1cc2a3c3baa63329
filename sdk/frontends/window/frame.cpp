/*
 * Draws into an ARGB pixel buffer: fills and outlines clip to the frame, and text is centred on a
 * rectangle and clipped to it.
 */
#include "window/frame.h"

#include <algorithm>

#include "display/text.h"

namespace termsdk::window {
namespace {
// Anti-aliased edges below this coverage are left out: the labels stay crisp on flat buttons.
constexpr uint8_t kInkCoverage = 96;
}  // namespace

Frame::Frame(int width, int height, uint32_t background)
    : width_(width), height_(height), px_(static_cast<size_t>(width) * height, background) {}

void Frame::fill(const Rect& r, uint32_t colour) {
  // Clamps the rectangle to the frame, so a rectangle partly or wholly outside writes only the
  // overlap, or nothing.
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, height_); ++y)
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, width_); ++x) px_[static_cast<size_t>(y) * width_ + x] = colour;
}

// Four bands of thickness t along the edges, all inside r; the corners are painted twice.
void Frame::outline(const Rect& r, int t, uint32_t colour) {
  fill({r.x, r.y, r.w, t}, colour);
  fill({r.x, r.y + r.h - t, r.w, t}, colour);
  fill({r.x, r.y, t, r.h}, colour);
  fill({r.x + r.w - t, r.y, t, r.h}, colour);
}

void Frame::text(const std::string& utf8, int size, const Rect& r, uint32_t colour) {
  auto ext = termsdk::text::measure(utf8, size);
  const int left = r.x + (r.w - ext.width) / 2;
  // With r.y 0, r.h 40, ascent 12 and descent 4, the baseline is 20 + (12 - 4) / 2 = 24.
  const int baseline = r.y + r.h / 2 + (ext.ascent - ext.descent) / 2;
  termsdk::text::draw(utf8, size, left, baseline, [&](int x, int y, uint8_t cover) {
    if (cover >= kInkCoverage && r.contains(x, y)) set(x, y, colour);
  });
}

}  // namespace termsdk::window
