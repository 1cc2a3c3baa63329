// GIF files a broken download may leave: each is refused without allocating what its headers
// claim, and a well-formed animation decodes to whole canvases with its disposal applied.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/gif_decode.h"

namespace {

using Bytes = std::vector<uint8_t>;

void le16(Bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// A header with a two-colour table (black, red) on a w x h canvas.
Bytes header(int w, int h) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  le16(b, w);
  le16(b, h);
  for (uint8_t v : {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00}) b.push_back(v);
  return b;
}

// One image of a single pixel of colour 1 (red), LZW-coded, at (left, top) claiming w x h.
void image(Bytes& b, int left, int top, int w, int h) {
  b.push_back(0x2C);
  for (int v : {left, top, w, h}) le16(b, v);
  for (uint8_t v : {0x00, 0x02, 0x02, 0x4C, 0x01, 0x00}) b.push_back(v);
}

// A graphic control block: disposal mode and delay (hundredths of a second).
void control(Bytes& b, int disposal, int delay) {
  for (uint8_t v : {0x21, 0xF9, 0x04}) b.push_back(v);
  b.push_back(static_cast<uint8_t>(disposal << 2));
  le16(b, delay);
  b.push_back(0x00);
  b.push_back(0x00);
}

TEST(GifDecode, RefusesWhatWouldNotFitOrLieOutsideTheCanvas) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  auto withImage = [](int cw, int ch, int left, int top, int w, int h) {
    Bytes b = header(cw, ch);
    image(b, left, top, w, h);
    b.push_back(0x3B);
    return b;
  };
  Bytes manyFrames = header(2048, 2048);
  for (int i = 0; i < 5; ++i) image(manyFrames, 0, 0, 1, 1);
  manyFrames.push_back(0x3B);
  const Case cases[] = {
      // A descriptor of 37 522 x 37 522 once made the library allocate 1.4 GB before any pixel.
      {"image larger than its canvas", withImage(2, 2, 0, 0, 37522, 37522)},
      {"image off the canvas", withImage(2, 2, 65535, 65535, 1, 1)},
      {"canvas over 2048", withImage(4096, 1, 0, 0, 1, 1)},
      {"canvases beyond the memory bound", manyFrames},
      {"cut in the image", [&] { Bytes b = withImage(1, 1, 0, 0, 1, 1); b.resize(30); return b; }()},
      {"no image", [] { Bytes b = header(1, 1); b.push_back(0x3B); return b; }()},
  };
  for (const Case& c : cases) {
    termsdk::display::GifAnimation animation;
    EXPECT_FALSE(termsdk::display::decodeGif(c.bytes, &animation)) << c.what;
  }
}

TEST(GifDecode, FramesAreWholeCanvasesWithDisposalApplied) {
  Bytes b = header(2, 1);
  control(b, 3, 7);   // restore the previous canvas after this frame
  image(b, 0, 0, 1, 1);
  image(b, 1, 0, 1, 1);
  b.push_back(0x3B);
  termsdk::display::GifAnimation animation;
  ASSERT_TRUE(termsdk::display::decodeGif(b, &animation));
  ASSERT_EQ(animation.frames.size(), 2u);
  constexpr uint16_t kBackground = 0xFFFF, kRed = 0xF800;
  EXPECT_EQ(animation.frames[0].delayMs, 70);
  EXPECT_EQ(animation.frames[1].delayMs, 100) << "a control block governs only the image after it";
  EXPECT_EQ(animation.frames[0].pixels, (std::vector<uint16_t>{kRed, kBackground}));
  EXPECT_EQ(animation.frames[1].pixels, (std::vector<uint16_t>{kBackground, kRed}))
      << "the first frame's pixel is restored before the second is drawn";
}

}  // namespace
