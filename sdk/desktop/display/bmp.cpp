/*
 * Turns bitmap bytes into RGB565 images, caches decoded files, and writes 24-bit bitmaps.
 * decodeBmp checks the header, builds a palette or bit masks, then walks the stored rows bottom-up
 * or top-down depending on the sign of the height, packing each pixel through pack and channel.
 * readBmpFile first looks in a process-wide cache guarded by g_bitmapLock and keyed by path and
 * FileStamp. On a miss it reads the whole file and decodes it, caching the result only when the
 * file has settled and was read in full. encodeBmp24 writes bottom-up rows padded to four bytes.
 */
#include "display/bmp.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "core/file_stamp.h"

namespace termsdk {
namespace {

// The top byte is cast before the shift, so bit 31 never lands in a signed int. Callers keep at +
// 3 inside d.
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}
uint16_t le16(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}

// Keeps the top 5, 6 and 5 bits. For example, r 255, g 128, b 0 gives 0xF800 | 0x400 | 0 = 0xFC00.
uint16_t pack(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Extracts an 8-bit channel from a pixel word through a bit-field mask.
uint32_t channel(uint32_t word, uint32_t mask) {
  // A zero mask yields 0 and also keeps the shift search below from looping forever.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  uint32_t bits = mask >> shift;
  uint32_t value = (word & mask) >> shift;
  // Scales the field to 0..255. For example, mask 0x7C00 gives shift 10 and bits 31; a value of 31
  // becomes 255, and 16 becomes 16 * 255 / 31 = 131.
  return bits ? value * 255 / bits : 0;
}

void put16(std::vector<uint8_t>& d, uint16_t v) {
  d.push_back(v & 0xFF);
  d.push_back(v >> 8);
}
void put32(std::vector<uint8_t>& d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back((v >> (8 * i)) & 0xFF);
}

}  // namespace

bool decodeBmp(const std::vector<uint8_t>& d, Rgb565Image* out) {
  // 54 bytes are the 14-byte file header plus the smallest, 40-byte info header.
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return false;
  const uint32_t dataOffset = le32(d, 10);
  const uint32_t headerSize = le32(d, 14);
  // The 64-bit sum cannot wrap for a huge header size.
  if (headerSize < 40 || 14 + static_cast<uint64_t>(headerSize) > d.size()) return false;
  const int32_t width = static_cast<int32_t>(le32(d, 18));
  const int32_t rawHeight = static_cast<int32_t>(le32(d, 22));
  const int bpp = le16(d, 28);
  const uint32_t compression = le32(d, 30);
  // Height may be negative down to -4096; since the lower bound is checked, negating it below
  // cannot overflow.
  if (width <= 0 || rawHeight == 0 || width > 4096 || rawHeight > 4096 || rawHeight < -4096)
    return false;
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;
  uint32_t rMask = 0, gMask = 0, bMask = 0;
  // The masks are read at bytes 54 to 65, which is just after a 40-byte header, or the same
  // offsets inside a longer one.
  if (compression == 3) {  // bit fields: masks follow a 40-byte header or sit inside a longer one
    if (bpp != 16 && bpp != 32) return false;
    if (14 + 40 + 12 > d.size()) return false;
    rMask = le32(d, 54);
    gMask = le32(d, 58);
    bMask = le32(d, 62);
  } else if (compression != 0) {
    return false;
  } else if (bpp == 16) {
    rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
  } else if (bpp == 32) {
    rMask = 0xFF0000, gMask = 0xFF00, bMask = 0xFF;
  }
  // Checked after the masks, because 1, 4, 8 and 24 bits fall through the chain without setting
  // any.
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;

  std::vector<uint16_t> palette;
  if (bpp <= 8) {
    uint32_t colours = le32(d, 46);
    // A colour count of 0, or one above 2^bpp, means the full 2^bpp entries.
    if (colours == 0 || colours > (1u << bpp)) colours = 1u << bpp;
    // The palette follows the info header, with four bytes per entry stored blue, green, red,
    // unused.
    const size_t paletteAt = 14 + headerSize;
    if (paletteAt + static_cast<size_t>(colours) * 4 > d.size()) return false;
    for (uint32_t i = 0; i < colours; ++i) {
      size_t at = paletteAt + i * 4;
      palette.push_back(pack(d[at + 2], d[at + 1], d[at]));
    }
  }
  // Rows are padded to 4 bytes. For example, width 3 at 24 bits gives (72 + 31) / 32 = 3 words, so
  // 12 bytes; width 10 at 1 bit gives 4 bytes.
  const size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  // dataOffset is checked first, so the subtraction cannot wrap; the row data must fit after it.
  if (dataOffset > d.size() || stride * height > d.size() - dataOffset) return false;

  out->width = width;
  out->height = height;
  out->pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    // In a bottom-up file, output row 0 comes from the last stored row.
    const size_t row = dataOffset + stride * static_cast<size_t>(topDown ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint16_t c = 0;
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          size_t bit = static_cast<size_t>(x) * bpp;
          uint8_t byte = d[row + bit / 8];
          // The leftmost pixel sits in the high bits. At 4 bits, x = 1 is shift 0, the low nibble;
          // at 1 bit, x = 2 is shift 5.
          unsigned index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
          // An index past the palette becomes 0.
          c = index < palette.size() ? palette[index] : 0;
          break;
        }
        case 16: {
          uint32_t w = le16(d, row + x * 2);
          c = pack(channel(w, rMask), channel(w, gMask), channel(w, bMask));
          break;
        }
        case 24: {
          size_t at = row + x * 3;
          // Stored blue, green, red.
          c = pack(d[at + 2], d[at + 1], d[at]);
          break;
        }
        case 32: {
          uint32_t w = le32(d, row + x * 4);
          c = pack(channel(w, rMask), channel(w, gMask), channel(w, bMask));
          break;
        }
      }
      // Output rows always run top to bottom, whatever the file's order.
      out->pixels[static_cast<size_t>(y) * width + x] = c;
    }
  }
  return true;
}

namespace {

// Decoded bitmaps by path: the logos and the print-hint bar are read for every receipt and result
// screen. An entry serves while the file is the version decoded; a file written moments ago may
// change again with the same stamp, so it is not kept.
constexpr size_t kCachedBitmaps = 32;
// 50 ms in nanoseconds.
constexpr long long kSettledNs = 50LL * 1000 * 1000;

struct CachedBitmap {
  FileStamp stamp;
  Rgb565Image image;
};

std::mutex g_bitmapLock;
std::unordered_map<std::string, CachedBitmap> g_bitmaps;

// True when the file's modification time is more than 50 ms before the system clock's now.
bool settled(const FileStamp& stamp) {
  long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return stamp.mtimeNs + kSettledNs < now;
}

}  // namespace

bool readBmpFile(const std::string& hostPath, Rgb565Image* out) {
  const FileStamp stamp = stampOf(hostPath);
  if (!stamp.exists) return false;
  {
    std::lock_guard<std::mutex> guard(g_bitmapLock);
    auto found = g_bitmaps.find(hostPath);
    // A hit needs the stamp to be equal to the one taken just now; the image is copied out.
    if (found != g_bitmaps.end() && found->second.stamp == stamp) {
      *out = found->second.image;
      return true;
    }
  }
  // The lock is released before reading, so no file input or decoding happens under it.
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return false;
  // One read of the whole file: a byte-by-byte stream iterator cost more than the decoding.
  std::vector<uint8_t> data(static_cast<size_t>(stamp.size));
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // If the file shrank after it was stamped, the data is cut to the bytes actually read.
  data.resize(static_cast<size_t>(in.gcount()));
  // decodeBmp writes to out only after every check passes, so out is untouched on false.
  if (!decodeBmp(data, out)) return false;
  // A short read, or a file changed within 50 ms, is returned without being cached and is read
  // again next time.
  if (settled(stamp) && static_cast<off_t>(data.size()) == stamp.size) {
    std::lock_guard<std::mutex> guard(g_bitmapLock);
    // At 32 entries the whole cache is emptied rather than one entry being evicted.
    if (g_bitmaps.size() >= kCachedBitmaps) g_bitmaps.clear();
    g_bitmaps[hostPath] = CachedBitmap{stamp, *out};
  }
  return true;
}

// rgb holds top-to-bottom rows of red, green, blue bytes, width * height * 3 in all. The file
// stores them bottom-up with a positive height.
std::vector<uint8_t> encodeBmp24(int width, int height, const std::vector<uint8_t>& rgb) {
  // For example, width 5 gives 15 bytes, rounded up to 16.
  const uint32_t stride = ((width * 3 + 3) / 4) * 4;
  const uint32_t imageSize = stride * height;
  std::vector<uint8_t> d = {'B', 'M'};
  put32(d, 54 + imageSize);
  put32(d, 0);
  // Pixels start right after the headers, because there is no palette.
  put32(d, 54);
  put32(d, 40);
  put32(d, static_cast<uint32_t>(width));
  put32(d, static_cast<uint32_t>(height));
  put16(d, 1);
  put16(d, 24);
  put32(d, 0);
  put32(d, imageSize);
  // 2835 pixels per metre, about 72 dpi, on both axes.
  put32(d, 2835);
  put32(d, 2835);
  put32(d, 0);
  put32(d, 0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      size_t at = (static_cast<size_t>(y) * width + x) * 3;
      // Written blue, green, red, the reverse of the input.
      d.push_back(rgb[at + 2]);
      d.push_back(rgb[at + 1]);
      d.push_back(rgb[at]);
    }
    // Zero padding to the stride.
    for (uint32_t pad = width * 3; pad < stride; ++pad) d.push_back(0);
  }
  return d;
}

}  // namespace termsdk
