// Our own small reader and writer of Windows bitmaps: the screen draws resource bitmaps, the
// resource generator and the printer write them.
#ifndef TERMSDK_DISPLAY_BMP_H
#define TERMSDK_DISPLAY_BMP_H

#include <cstdint>
#include <string>
#include <vector>

namespace termsdk {

struct Rgb565Image {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> pixels;  // rows top to bottom
};

// Decodes an uncompressed bitmap of 1, 4, 8, 16, 24 or 32 bits per pixel (16 and 32 also with
// bit-field masks). Every offset and size is checked against the bytes given; false when the data
// is not such a bitmap or is larger than 4096 x 4096.
bool decodeBmp(const std::vector<uint8_t>& data, Rgb565Image* out);
bool readBmpFile(const std::string& hostPath, Rgb565Image* out);

// Encodes 8-bit RGB rows as a 24-bit bitmap.
std::vector<uint8_t> encodeBmp24(int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace termsdk

#endif
