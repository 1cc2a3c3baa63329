// libFuzzer target: resource bitmaps as a broken download or storage may leave them, through the
// bitmap decoder. Besides "no crash, no read outside the bytes" it checks that a decoded image
// has the size it claims, within the decoder's limits.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  termsdk::Rgb565Image image;
  if (!termsdk::decodeBmp(bytes, &image)) return 0;
  if (image.width <= 0 || image.height <= 0 || image.width > 4096 || image.height > 4096) __builtin_trap();
  if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) __builtin_trap();
  return 0;
}
