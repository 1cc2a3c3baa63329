#include "display/png.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "core/atomic_file.h"

namespace termsdk {
namespace {
// libpng's output, gathered into blocks: libpng hands over each chunk's header, data and check
// apart, and a write(2) for each would cost more than the encoding of a small ticket.
struct Sink {
  int fd;
  std::string pending;
  bool failed = false;

  static constexpr size_t kBlockBytes = 64 * 1024;
  void drain() {
    if (!failed && !writeAllTo(fd, pending.data(), pending.size())) failed = true;
    pending.clear();
  }
};

void writeToSink(png_structp png, png_bytep data, png_size_t length) {
  Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
  sink->pending.append(reinterpret_cast<const char*>(data), length);
  if (sink->pending.size() >= Sink::kBlockBytes) sink->drain();
  if (sink->failed) png_error(png, "write failed");
}

void flushSink(png_structp png) { static_cast<Sink*>(png_get_io_ptr(png))->drain(); }

// Encodes rows (each rowBytes long, already in the PNG's sample layout) into the file.
bool encodeRows(int fd, int width, int height, int bitDepth, int colourType, const uint8_t* rows, size_t rowBytes,
                int zlibLevel) {
  Sink sink{fd, {}, false};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, writeToSink, flushSink);
  png_set_compression_level(png, zlibLevel);
  png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rows + static_cast<size_t>(y) * rowBytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  sink.drain();
  return !sink.failed;
}

// The image written whole or not at all (core/atomic_file.h). Screenshots and tickets are the
// bench's, not the terminal's storage: a full storage does not stop the printer.
bool writeRows(const std::string& hostPath, int width, int height, int bitDepth, int colourType,
               const uint8_t* rows, size_t rowBytes, bool durable, int zlibLevel, std::string* error) {
  FileWrite how;
  how.home = FileHome::Bench;
  how.durable = durable;
  how.ticket = true;
  std::string reason;
  const bool written = writeFileAtomically(
      hostPath,
      [&](int fd) { return encodeRows(fd, width, height, bitDepth, colourType, rows, rowBytes, zlibLevel); }, how,
      &reason);
  if (!written && error) *error = reason;
  return written;
}

// Eight dots to the bits of a byte, the first dot in the high bit, a dot set when its byte is not 0.
inline uint8_t packEight(const uint8_t* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  // The high bit of each byte: set when the byte is not 0.
  const uint64_t set = (((w & kLow7) + kLow7) | w) & ~kLow7;
  // Gathers the eight high bits into the top byte, dot 0 (the lowest byte) highest.
  return static_cast<uint8_t>(((set >> 7) * 0x8040201008040201ULL) >> 56);
#else
  return static_cast<uint8_t>((p[0] != 0) << 7 | (p[1] != 0) << 6 | (p[2] != 0) << 5 | (p[3] != 0) << 4 |
                              (p[4] != 0) << 3 | (p[5] != 0) << 2 | (p[6] != 0) << 1 | (p[7] != 0));
#endif
}

}  // namespace

bool writeRgbPng(const std::string& hostPath, int width, int height,
                 const std::vector<uint8_t>& rgb, std::string* error) {
  if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * height * 3) {
    if (error) *error = "bad image size";
    return false;
  }
  return writeRows(hostPath, width, height, 8, PNG_COLOR_TYPE_RGB, rgb.data(),
                   static_cast<size_t>(width) * 3, true, Z_DEFAULT_COMPRESSION, error);
}

bool writeBilevelPng(const std::string& hostPath, int width, int height,
                     const std::vector<uint8_t>& grey, std::string* error, int zlibLevel) {
  if (width <= 0 || height <= 0 || grey.size() < static_cast<size_t>(width) * height) {
    if (error) *error = "bad image size";
    return false;
  }
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  std::vector<uint8_t> packed(rowBytes * height, 0);
  // Eight dots to a byte without a branch per dot: a long report is millions of rows.
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = grey.data() + static_cast<size_t>(y) * width;
    uint8_t* out = packed.data() + static_cast<size_t>(y) * rowBytes;
    const int whole = width / 8;
    for (int b = 0; b < whole; ++b) out[b] = packEight(in + 8 * b);
    for (int x = 8 * whole; x < width; ++x)
      if (in[x]) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  return writeRows(hostPath, width, height, 1, PNG_COLOR_TYPE_GRAY, packed.data(), rowBytes, false, zlibLevel, error);
}

bool readRgbPng(const std::string& hostPath, int* width, int* height, std::vector<uint8_t>* rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, hostPath.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

}  // namespace termsdk
