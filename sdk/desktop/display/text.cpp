// Fonts, shaping and rasterising for every text the desktop SDK draws. FreeType faces are not
// thread-safe, so one lock guards the whole engine.
#include "display/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace termsdk::text {
namespace {

enum FaceId { kLatin = 0, kLatinFallback = 1, kArabic = 2, kFaceCount = 3 };

const char* const kFaceFiles[2][kFaceCount] = {
    {"NotoSans-Regular.ttf", "DejaVuSans.ttf", "NotoSansArabic-Regular.ttf"},
    {"NotoSans-Bold.ttf", "DejaVuSans-Bold.ttf", "NotoSansArabic-Bold.ttf"}};

bool isArabicCodepoint(uint32_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0x08A0 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}

// Blanks, punctuation and joiners take the face of the run they sit in.
bool isNeutral(uint32_t c) {
  if (c < 0x80) return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
  return c == 0x200C || c == 0x200D || c == 0x00A0 || (c >= 0x2000 && c <= 0x206F);
}

std::vector<uint32_t> decodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

struct SizedFace {
  FT_Face face = nullptr;
  hb_font_t* font = nullptr;
};

class Engine {
 public:
  // Never destroyed: front-end threads may still draw while the program exits, and the faces
  // stay reachable for the whole run.
  static Engine& instance() {
    static Engine* engine = new Engine;
    return *engine;
  }
  std::mutex lock;

  bool available() const { return !paths_[0][kLatin].empty() || !paths_[0][kLatinFallback].empty(); }

  // The face (with its HarfBuzz font) of a face id at a size; null when that font is missing. A
  // bold face that is not installed is replaced by the regular one.
  SizedFace* face(int id, int size, bool bold = false) {
    int weight = bold && !paths_[1][id].empty() ? 1 : 0;
    const std::string& path = paths_[weight][id];
    if (path.empty()) return nullptr;
    auto key = std::make_tuple(id, weight, size);
    auto it = faces_.find(key);
    if (it != faces_.end()) return &it->second;
    SizedFace sf;
    if (FT_New_Face(library_, path.c_str(), 0, &sf.face) != 0) return nullptr;
    FT_Set_Pixel_Sizes(sf.face, 0, size);
    sf.font = hb_ft_font_create_referenced(sf.face);
    return &faces_.emplace(key, sf).first->second;
  }

  // Asked for every character of every text shaped: kept per face for the Basic Multilingual Plane.
  bool hasGlyph(int id, uint32_t c) {
    std::vector<int8_t>& known = hasGlyph_[id];
    if (c < kKnownChars) {
      if (known.empty()) known.assign(kKnownChars, -1);
      if (known[c] >= 0) return known[c] != 0;
    }
    SizedFace* f = face(id, 16);
    const bool has = f && FT_Get_Char_Index(f->face, c) != 0;
    if (c < kKnownChars) known[c] = has ? 1 : 0;
    return has;
  }

  int latinId() const { return paths_[0][kLatin].empty() ? kLatinFallback : kLatin; }

  // A rendered glyph, kept: rendering runs the font's hinting program, which is most of what a
  // receipt or a screen costs, while a terminal only ever shows a few hundred distinct glyphs.
  struct GlyphImage {
    bool ok = false;
    int left = 0;
    int top = 0;
    unsigned width = 0;
    unsigned rows = 0;
    std::vector<unsigned char> pixels;   // rows x width, 8-bit coverage
  };
  // The number of a glyph's image, rendered on first use; images never move or go.
  uint32_t glyphImage(FT_Face face, unsigned glyph) {
    auto key = std::make_pair(face, glyph);
    auto it = glyphIndex_.find(key);
    if (it != glyphIndex_.end()) return it->second;
    GlyphImage image;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) == 0 && face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      const FT_Bitmap& bm = face->glyph->bitmap;
      image.ok = true;
      image.left = face->glyph->bitmap_left;
      image.top = face->glyph->bitmap_top;
      image.width = bm.width;
      image.rows = bm.rows;
      image.pixels.resize(static_cast<size_t>(bm.width) * bm.rows);
      for (unsigned row = 0; row < bm.rows; ++row)
        std::memcpy(image.pixels.data() + static_cast<size_t>(row) * bm.width,
                    bm.buffer + static_cast<long>(row) * bm.pitch, bm.width);
    }
    images_.push_back(std::move(image));
    const uint32_t number = static_cast<uint32_t>(images_.size() - 1);
    glyphIndex_.emplace(key, number);
    return number;
  }
  const GlyphImage& image(uint32_t number) const { return images_[number]; }

 private:
  Engine() {
    FT_Init_FreeType(&library_);
    std::error_code ec;
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
      for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        for (int weight = 0; weight < 2; ++weight)
          for (int id = 0; id < kFaceCount; ++id)
            if (paths_[weight][id].empty() && name == kFaceFiles[weight][id])
              paths_[weight][id] = it->path().string();
      }
    }
  }
  FT_Library library_ = nullptr;
  std::string paths_[2][kFaceCount];
  std::map<std::tuple<int, int, int>, SizedFace> faces_;
  std::map<std::pair<FT_Face, unsigned>, uint32_t> glyphIndex_;
  std::deque<GlyphImage> images_;
  static constexpr uint32_t kKnownChars = 0x10000;
  std::vector<int8_t> hasGlyph_[kFaceCount];  // -1 not asked yet, else 0 or 1
};

struct Run {
  int faceId;
  std::vector<uint32_t> chars;
};

// Splits the text into runs of one face each.
std::vector<Run> splitRuns(Engine& e, const std::vector<uint32_t>& chars) {
  std::vector<Run> runs;
  const int latin = e.latinId();
  for (uint32_t c : chars) {
    int id;
    if (isArabicCodepoint(c) && e.hasGlyph(kArabic, c)) {
      id = kArabic;
    } else if (isNeutral(c) && !runs.empty() && e.hasGlyph(runs.back().faceId, c)) {
      id = runs.back().faceId;
    } else if (e.hasGlyph(latin, c)) {
      id = latin;
    } else if (e.hasGlyph(kLatinFallback, c)) {
      id = kLatinFallback;
    } else if (e.hasGlyph(kArabic, c)) {
      id = kArabic;
    } else {
      id = latin;
    }
    if (runs.empty() || runs.back().faceId != id) runs.push_back({id, {}});
    runs.back().chars.push_back(c);
  }
  return runs;
}

// A glyph's image and where its top-left pixel lies from the text's origin (left end of the
// baseline). Small, since a queued ticket keeps the glyphs of every line until it is printed.
struct PlacedGlyph {
  uint32_t image;
  int16_t dx;  // held to the int16 range: a glyph that far out lies off every screen and roll
  int16_t dy;
};

int16_t clampedOffset(int value) {
  return static_cast<int16_t>(std::min(std::max(value, static_cast<int>(INT16_MIN)), static_cast<int>(INT16_MAX)));
}

// Lays the text out; glyphs come in visual order from left to right.
Extent layout(Engine& e, const std::string& utf8, const Style& style, std::vector<PlacedGlyph>* glyphs) {
  Extent ext;
  const int size = style.pixelSize;
  SizedFace* latin = e.face(e.latinId(), size, style.bold);
  if (!latin) return ext;
  ext.ascent = static_cast<int>((latin->face->size->metrics.ascender + 63) >> 6);
  ext.descent = static_cast<int>((-latin->face->size->metrics.descender + 63) >> 6);
  std::vector<uint32_t> chars = decodeUtf8(utf8);
  bool rtl = false;
  for (uint32_t c : chars) rtl = rtl || isArabicCodepoint(c);
  std::vector<Run> runs = splitRuns(e, chars);
  if (rtl) std::reverse(runs.begin(), runs.end());
  int pen = 0;
  hb_buffer_t* buf = hb_buffer_create();
  for (const Run& run : runs) {
    SizedFace* f = e.face(run.faceId, size, style.bold);
    if (!f) continue;
    hb_buffer_reset(buf);
    hb_buffer_add_utf32(buf, run.chars.data(), static_cast<int>(run.chars.size()), 0, -1);
    hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (run.faceId == kArabic) {
      hb_buffer_set_script(buf, HB_SCRIPT_ARABIC);
      hb_buffer_set_language(buf, hb_language_from_string("fa", -1));
    }
    hb_buffer_guess_segment_properties(buf);
    hb_shape(f->font, buf, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    for (unsigned i = 0; i < n; ++i) {
      if (glyphs) {
        const uint32_t number = e.glyphImage(f->face, info[i].codepoint);
        const Engine::GlyphImage& image = e.image(number);
        // Blanks have no pixels: a justified line is mostly blanks, and a queued ticket keeps its glyphs.
        if (image.ok && image.width > 0 && image.rows > 0)
          glyphs->push_back({number, clampedOffset(((pen + pos[i].x_offset + 32) >> 6) + image.left),
                             clampedOffset(-((pos[i].y_offset + 32) >> 6) - image.top)});
      }
      pen += style.wholePixels ? (pos[i].x_advance + 32) & ~63 : pos[i].x_advance;
    }
  }
  hb_buffer_destroy(buf);
  ext.width = (pen + 63) >> 6;
  return ext;
}

constexpr size_t kShapedTexts = 1024;

}  // namespace

struct Shaped {
  Extent extent;
  std::vector<PlacedGlyph> glyphs;
};

namespace {

// Shaped texts by text and style. Receipts and screens set the same labels again and again; a
// shaping costs far more than a look-up. Emptied whole when full (amounts and dates fill it too);
// a holder of a shaped text keeps it past that.
const ShapedText& shaped(Engine& e, const std::string& utf8, const Style& style) {
  static std::unordered_map<std::string, ShapedText> cache;
  std::string key;
  key.reserve(utf8.size() + 8);
  key += std::to_string(style.pixelSize);
  key += style.bold ? 'b' : 'r';
  key += style.wholePixels ? 'w' : 'f';
  key += '\0';
  key += utf8;
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  if (cache.size() >= kShapedTexts) cache.clear();
  auto s = std::make_shared<Shaped>();
  s->extent = layout(e, utf8, style, &s->glyphs);
  s->glyphs.shrink_to_fit();
  return cache.emplace(std::move(key), std::move(s)).first->second;
}

Extent blitGlyphs(Engine& e, const Shaped& text, int x, int baselineY, const Blit& blit) {
  for (const PlacedGlyph& g : text.glyphs) {
    const Engine::GlyphImage& image = e.image(g.image);
    GlyphMask mask;
    mask.left = x + g.dx;
    mask.top = baselineY + g.dy;
    mask.width = static_cast<int>(image.width);
    mask.rows = static_cast<int>(image.rows);
    mask.coverage = image.pixels.data();
    blit(mask);
  }
  return text.extent;
}

}  // namespace

bool hasArabicScript(const std::string& utf8) {
  for (uint32_t c : decodeUtf8(utf8))
    if (isArabicCodepoint(c)) return true;
  return false;
}

bool hasLetters(const std::string& utf8) {
  for (uint32_t c : decodeUtf8(utf8)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    if (c >= 0xC0 && !isNeutral(c) && !(c >= 0x06F0 && c <= 0x06F9) && !(c >= 0x0660 && c <= 0x0669))
      return true;
  }
  return false;
}

bool fontsAvailable() {
  Engine& e = Engine::instance();
  std::lock_guard<std::mutex> guard(e.lock);
  return e.available();
}

size_t characterBoundary(const std::string& utf8, size_t maxBytes) {
  if (maxBytes >= utf8.size()) return utf8.size();
  size_t end = maxBytes;
  // Step back over continuation bytes to the lead byte of the character that would be split.
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return end;
}

Extent measure(const std::string& utf8, int pixelSize) {
  Style style;
  style.pixelSize = pixelSize;
  return measure(utf8, style);
}

Extent measure(const std::string& utf8, const Style& style) {
  Engine& e = Engine::instance();
  std::lock_guard<std::mutex> guard(e.lock);
  if (style.pixelSize <= 0) return {};
  return shaped(e, utf8, style)->extent;
}

ShapedText shape(const std::string& utf8, const Style& style) {
  Engine& e = Engine::instance();
  std::lock_guard<std::mutex> guard(e.lock);
  if (style.pixelSize <= 0) return nullptr;
  return shaped(e, utf8, style);
}

Extent extentOf(const ShapedText& text) { return text ? text->extent : Extent{}; }

Extent draw(const std::string& utf8, int pixelSize, int x, int baselineY, const Plot& plot) {
  Style style;
  style.pixelSize = pixelSize;
  return draw(utf8, style, x, baselineY, plot);
}

Extent draw(const std::string& utf8, const Style& style, int x, int baselineY, const Plot& plot) {
  return drawGlyphs(utf8, style, x, baselineY, [&plot](const GlyphMask& g) {
    for (int row = 0; row < g.rows; ++row) {
      const uint8_t* line = g.coverage + static_cast<size_t>(row) * g.width;
      for (int col = 0; col < g.width; ++col)
        if (line[col]) plot(g.left + col, g.top + row, line[col]);
    }
  });
}

Extent drawGlyphs(const std::string& utf8, const Style& style, int x, int baselineY, const Blit& blit) {
  Engine& e = Engine::instance();
  std::lock_guard<std::mutex> guard(e.lock);
  if (style.pixelSize <= 0) return {};
  return blitGlyphs(e, *shaped(e, utf8, style), x, baselineY, blit);
}

Extent drawGlyphs(const ShapedText& text, int x, int baselineY, const Blit& blit) {
  if (!text) return {};
  Engine& e = Engine::instance();
  std::lock_guard<std::mutex> guard(e.lock);
  return blitGlyphs(e, *text, x, baselineY, blit);
}

}  // namespace termsdk::text
