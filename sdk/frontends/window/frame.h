// The window's picture: one ARGB buffer the size of the window, drawn with the SDK's text engine
// and shown as one texture.
#ifndef TERMSDK_FRONTENDS_WINDOW_FRAME_H
#define TERMSDK_FRONTENDS_WINDOW_FRAME_H

#include <cstdint>
#include <string>
#include <vector>

namespace termsdk::window {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

class Frame {
 public:
  Frame(int width, int height, uint32_t background);
  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t* data() { return px_.data(); }
  void set(int x, int y, uint32_t colour) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) px_[static_cast<size_t>(y) * width_ + x] = colour;
  }
  void fill(const Rect& r, uint32_t colour);
  // A frame of the given thickness inside r.
  void outline(const Rect& r, int thickness, uint32_t colour);
  // Text centred on r.
  void text(const std::string& utf8, int size, const Rect& r, uint32_t colour);

 private:
  int width_, height_;
  std::vector<uint32_t> px_;
};

}  // namespace termsdk::window

#endif
