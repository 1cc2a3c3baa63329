// libFuzzer target: animations as a broken download or storage may leave them, through the GIF
// decoder (the GIF library and our canvas code). Besides "no crash, no read outside the bytes"
// it checks that every decoded frame is a whole canvas of the size the animation claims.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/gif_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  termsdk::display::GifAnimation animation;
  if (!termsdk::display::decodeGif(bytes, &animation)) return 0;
  if (animation.width <= 0 || animation.height <= 0 || animation.frames.empty()) __builtin_trap();
  for (const auto& frame : animation.frames)
    if (frame.pixels.size() != static_cast<size_t>(animation.width) * animation.height) __builtin_trap();
  return 0;
}
