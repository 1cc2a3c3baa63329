// Decoding of GIF animations into whole canvases, one per frame, from bytes in memory, so that a
// broken file can only be refused.
#ifndef TERMSDK_DISPLAY_GIF_DECODE_H
#define TERMSDK_DISPLAY_GIF_DECODE_H

#include <cstdint>
#include <vector>

namespace termsdk::display {

struct GifFrame {
  std::vector<uint16_t> pixels;  // the whole canvas after this frame, RGB565
  int delayMs = 100;
};

struct GifAnimation {
  int width = 0;
  int height = 0;
  std::vector<GifFrame> frames;
};

// Applies transparency and disposal. False when the bytes are not a GIF of 1 to 2048 pixels a
// side with at least one frame, an image that does not lie on the canvas, an interlaced image,
// or more frames than fit the decoder's memory bound.
bool decodeGif(const std::vector<uint8_t>& bytes, GifAnimation* out);

}  // namespace termsdk::display

#endif
