// Bitmaps, rectangles, lines, icons and snapshots on the emulated screen.
#include <gtest/gtest.h>

#include <sdk.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "display/bmp.h"
#include "display/png.h"
#include "display/screen.h"
#include "terminal_root.h"

namespace ds = termsdk::display;

namespace {

// The stream opens in truncating mode, so each call replaces whatever an earlier case left in the
// same file.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A 4x2 bitmap: top row red, green, blue, white; bottom row black.
std::vector<uint8_t> smallBitmap() {
  // Three bytes per pixel in R, G, B order, rows top to bottom: 12 bytes for the top row, then 12
  // zero bytes for the black bottom row.
  std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255,
                              0,   0, 0, 0, 0,   0, 0, 0, 0,   0,   0,   0};
  return termsdk::encodeBmp24(4, 2, rgb);
}

class Bitmaps : public ::testing::Test {
 protected:
  // The root comes first and the screen is reset after it, so each test starts on a blank screen
  // whose untouched pixels read 0xFFFF.
  void SetUp() override {
    paytest::terminalRoot();
    ds::reset();
  }
};

TEST_F(Bitmaps, DrawsABitmapAtItsPlaceScaledToTheAskedSize) {
  writeFile(paytest::rootPath("mtd0/res/small.bmp"), smallBitmap());
  // A 4x2 bitmap asked to be 8x4 is doubled both ways, so each source pixel becomes a 2x2 block:
  // source column 2 (blue) starts at x = 100 + 2*2 = 104, and the black source row covers y
  // 52..53.
  ASSERT_EQ(sdkDispShowBmp(100, 50, 8, 4, "/mtd0/res/small.bmp"), SDK_OK);
  struct Probe {
    int x, y;
    uint16_t colour;
  } probes[] = {
      {100, 50, 0xF800}, {101, 51, 0xF800},  // red, doubled
      {102, 50, 0x07E0}, {104, 50, 0x001F}, {107, 51, 0xFFFF},
      {100, 52, 0x0000}, {107, 53, 0x0000},  // bottom row black
      {99, 50, 0xFFFF},  {108, 50, 0xFFFF}, {100, 54, 0xFFFF},  // untouched around it
  };
  for (const Probe& p : probes) EXPECT_EQ(ds::pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
  // Natural size when none is given; clipped at the screen edge without harm.
  ASSERT_EQ(sdkDispShowBmp(318, 239, 0, 0, "/mtd0/res/small.bmp"), SDK_OK);
  EXPECT_EQ(ds::pixel(318, 239), 0xF800);
}

TEST_F(Bitmaps, RefusesMissingAndMalformedBitmaps) {
  std::vector<uint8_t> good = smallBitmap();
  // Keeps only the first 60 bytes of the encoded file.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 60);
  std::vector<uint8_t> badMagic = good;
  badMagic[0] = 'X';
  std::vector<uint8_t> hugeWidth = good;
  // Bytes 18..21 hold the little-endian width of a BMP header; this sets it to 0x7FFFFFFF.
  hugeWidth[18] = 0xFF, hugeWidth[19] = 0xFF, hugeWidth[20] = 0xFF, hugeWidth[21] = 0x7F;
  std::vector<uint8_t> dataPastEnd = good;
  // Byte 10 is the low byte of the pixel-data offset; 0xF0 points it past the end of this small
  // file.
  dataPastEnd[10] = 0xF0;
  std::vector<uint8_t> compressed = good;
  // Byte 30 is the compression field; any value but 0 marks the pixels as not plain rows.
  compressed[30] = 1;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"empty", {}},
               {"truncated", truncated},
               {"magic", badMagic},
               {"width", hugeWidth},
               {"offset", dataPastEnd},
               {"compressed", compressed}};
  for (const Case& c : cases) {
    writeFile(paytest::rootPath("mtd0/res/bad.bmp"), c.bytes);
    EXPECT_EQ(sdkDispShowBmp(0, 0, 10, 10, "/mtd0/res/bad.bmp"), SDK_ERR) << c.name;
  }
  EXPECT_EQ(sdkDispShowBmp(0, 0, 10, 10, "/mtd0/res/none.bmp"), SDK_ERR);
  // A path that climbs out of the terminal root with ".." is refused like a missing file.
  EXPECT_EQ(sdkDispShowBmp(0, 0, 10, 10, "/mtd0/../../etc/passwd"), SDK_ERR);
  // Every call above failed, and the top-left pixel is still the reset white.
  EXPECT_EQ(ds::pixel(0, 0), 0xFFFF);  // nothing drawn
}

TEST_F(Bitmaps, PalettedBitmapsUseTheirPalette) {
  // 2x1 at 8 bits: palette index 1 (blue), index 0 (yellow).
  std::vector<uint8_t> d = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                            1, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            2, 0, 0, 0, 0, 0, 0, 0,
                            0, 255, 255, 0,   // index 0: yellow (B G R x)
                            255, 0, 0, 0,     // index 1: blue
                            1, 0, 0, 0};
  termsdk::Rgb565Image image;
  ASSERT_TRUE(termsdk::decodeBmp(d, &image));
  ASSERT_EQ(image.width, 2);
  // The palette entries are stored as B, G, R, reserved, so the first pixel (index 1) reads as
  // pure blue in RGB565 and the second (index 0) as red plus green, 0xFFE0.
  EXPECT_EQ(image.pixels[0], 0x001F);
  EXPECT_EQ(image.pixels[1], 0xFFE0);
}

TEST_F(Bitmaps, RectanglesLinesAndClearsPaintTheirPixels) {
  // Both corners are included, so this paints a 3x3 square from (10, 20) to (12, 22).
  sdkDispSetRectColor(10, 20, 12, 22, 462);
  EXPECT_EQ(ds::pixel(10, 20), 462);
  EXPECT_EQ(ds::pixel(12, 22), 462);  // corners inclusive
  EXPECT_EQ(ds::pixel(13, 22), 0xFFFF);
  sdkDispDrawLine(0, 100, 319, 100, 0xF800);
  EXPECT_EQ(ds::pixel(0, 100), 0xF800);
  EXPECT_EQ(ds::pixel(319, 100), 0xF800);
  EXPECT_EQ(ds::pixel(160, 101), 0xFFFF);
  sdkDispSetBackColor(0x001F);
  // With 34-pixel rows, row 1 spans y = 34..67 and is filled with the back colour just set,
  // leaving y = 68 white.
  sdkDispClearRow(1);  // rows of 34 pixels: 34..67
  EXPECT_EQ(ds::pixel(5, 34), 0x001F);
  EXPECT_EQ(ds::pixel(5, 67), 0x001F);
  EXPECT_EQ(ds::pixel(5, 68), 0xFFFF);
  // Colour index 0 maps to black and 7 to white.
  EXPECT_EQ(sdkSysGetColorValue(0), 0x0000u);
  EXPECT_EQ(sdkSysGetColorValue(7), 0xFFFFu);
}

TEST_F(Bitmaps, SnapshotIsTheScreenAsAPng) {
  sdkDispSetRectColor(0, 0, 319, 32, 462);
  sdkDispShowIcon(SDK_ICON_BATTERY, 3, 288, 5);
  sdkDispShowIcon(SDK_ICON_SIGNAL, 2, 256, 5);
  EXPECT_EQ(sdkDispShowIcon(42, 0, 0, 0), SDK_PARA_ERR);
  const std::string file = paytest::rootPath("shot.png");
  std::string error;
  ASSERT_TRUE(ds::writePng(file, &error)) << error;
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(termsdk::readRgbPng(file, &w, &h, &rgb));
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 240);
  for (int x : {0, 100, 319}) {
    const uint16_t expected = ds::pixel(x, 10);
    // The PNG is read back as packed RGB, so pixel (x, 10) starts at byte (10*320 + x)*3; for x =
    // 100 that is 9900.
    const size_t at = (10 * 320 + x) * 3;
    EXPECT_EQ(ds::rgb565(rgb[at], rgb[at + 1], rgb[at + 2]), expected) << x;
  }
  // The battery icon put white bars on the bar.
  int white = 0;
  // Counts white pixels in a 30x20 box over the battery icon; the bar under it was painted with a
  // non-white colour, so white can only come from the icon.
  for (int y = 5; y < 25; ++y)
    for (int x = 288; x < 318; ++x) white += ds::pixel(x, y) == 0xFFFF;
  EXPECT_GT(white, 40);
}

}  // namespace

namespace {

TEST_F(Bitmaps, GeneratedResourcesAreSeededAndDrawable) {
  for (const char* path : {"/mtd0/res/splashC1.bmp", "/mtd0/res/downOk.bmp", "/mtd0/res/downOkEn.bmp",
                           "/mtd0/res/mci.bmp", "/mtd0/res/wf4.bmp", "/mtd0/res/printLogo.bmp"}) {
    // A width and height of 0 draw each bitmap at its natural size.
    EXPECT_EQ(sdkDispShowBmp(0, 0, 0, 0, path), SDK_OK) << path;
  }
}

TEST_F(Bitmaps, AnimationPlaysUntilEnded) {
  EXPECT_EQ(sdk3rdImageInit(), SDK_OK);
  EXPECT_EQ(sdk3rdDisplayGIFStart("/mtd0/res/none.gif", 0, 0), SDK_ERR);
  ASSERT_EQ(sdk3rdDisplayGIFStart("/mtd0/res/loading.gif", 110, 85), SDK_OK);
  auto inked = [] {
    int n = 0;
    for (int y = 85; y < 155; ++y)
      for (int x = 110; x < 210; ++x) n += ds::pixel(x, y) != 0xFFFF;
    return n;
  };
  EXPECT_GT(inked(), 100);
  // Frames keep coming while it plays: the screen changes by itself.
  const uint64_t before = ds::brushCount();
  // Polls for up to 200 * 5 ms = 1 s, stopping as soon as a new frame has been brushed onto the
  // screen.
  for (int i = 0; i < 200 && ds::brushCount() == before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(ds::brushCount(), before);
  EXPECT_EQ(sdk3rdDisplayGIFEnd(), SDK_OK);
  const uint64_t after = ds::brushCount();
  // After the animation ends, 50 ms must pass with no further brushing.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ds::brushCount(), after);
  EXPECT_EQ(sdk3rdDisplayGIF(), SDK_ERR);  // nothing playing
}

}  // namespace

namespace {

// Every dot of a two-level image comes back from its PNG where it was, whatever the width: the
// dots are packed eight to a byte with a partial byte at the end of a row.
TEST(BilevelPng, EveryDotRoundTrips) {
  const std::string path = paytest::rootPath("bilevel-round-trip.png");
  // Widths below, at and above one byte of dots: 13 needs one full byte and a byte holding five
  // dots, and 384 fills 48 bytes exactly.
  for (int width : {1, 7, 8, 13, 384}) {
    const int height = 5;
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height);
    // Roughly two dots in five are 0 and the rest are nonzero (1 + i % 255 is never 0): i = 0
    // gives 0, and i = 1 gives 7 % 5 = 2, so the value is 2.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = (i * 7 + i / 3) % 5 < 2 ? 0 : static_cast<uint8_t>(1 + i % 255);
    std::string error;
    ASSERT_TRUE(termsdk::writeBilevelPng(path, width, height, grey, &error)) << error;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(termsdk::readRgbPng(path, &w, &h, &rgb));
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    for (size_t i = 0; i < grey.size(); ++i)
      ASSERT_EQ(rgb[3 * i] != 0, grey[i] != 0) << "width " << width << " dot " << i;
  }
}

}  // namespace
