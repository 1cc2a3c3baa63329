// The printer roll beside the screen: every page the printer puts out, one under the other with a
// tear line between tickets, coming out row by row at the bottom. The wheel scrolls back.
#ifndef TERMSDK_FRONTENDS_WINDOW_ROLL_H
#define TERMSDK_FRONTENDS_WINDOW_ROLL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "window/frame.h"

namespace termsdk::window {

class Roll {
 public:
  // Takes the pages printed since the last call; true when there were any.
  bool takeNewPages();
  // One step of paper feed: true while some of the printed paper is still inside the printer.
  bool feed();
  // rows > 0 scrolls back to older paper.
  void scroll(int rows);
  void draw(Frame& frame, const Rect& where) const;

 private:
  void append(const std::vector<uint8_t>& dots, int width, int height);

  std::vector<uint8_t> dots_;   // kRollWidthDots a row, 0 burnt
  size_t rows_ = 0;             // printed
  size_t shown_ = 0;            // out of the printer so far
  size_t pagesTaken_ = 0;
  int scrollBack_ = 0;
};

}  // namespace termsdk::window

#endif
