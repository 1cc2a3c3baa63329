#include "display/png.h"

#include <fcntl.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "core/io_counts.h"
#include "core/private_files.h"

namespace termsdk {
namespace {
struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Encodes rows (each rowBytes long, already in the PNG's sample layout) into hostPath through a
// temporary file renamed into place.
bool writeRows(const std::string& hostPath, int width, int height, int bitDepth, int colourType,
               const uint8_t* rows, size_t rowBytes, bool sync, int zlibLevel, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const std::string temp = hostPath + ".part";
  const int fd = openPrivateFile(temp, O_WRONLY | O_TRUNC);
  File file(fd < 0 ? nullptr : ::fdopen(fd, "wb"));
  if (fd >= 0 && !file) ::close(fd);
  if (!file) return fail("cannot create " + hostPath);
  io::noteTicketFile();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    file.reset();
    std::remove(temp.c_str());
    return fail("cannot encode PNG");
  }
  png_init_io(png, file.get());
  png_set_compression_level(png, zlibLevel);
  png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rows + static_cast<size_t>(y) * rowBytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  bool flushed = std::fflush(file.get()) == 0 && (!sync || io::sync(fileno(file.get())) == 0);
  file.reset();
  if (!flushed || std::rename(temp.c_str(), hostPath.c_str()) != 0) {
    std::remove(temp.c_str());
    return fail("cannot write " + hostPath);
  }
  return true;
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
