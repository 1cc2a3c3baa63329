// Draws the resources the terminal shows, prints and plays: idle pictures, key-hint bars, operator
// and bill logos, status icons, the two waiting animations and the two beeps. Plain shapes and
// text only; `payterm-resgen DIR` writes them all into DIR.
#include <gif_lib.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/bmp.h"
#include "display/text.h"

namespace {

// An 8-bit RGB triple, in the same order Canvas stores each pixel's three bytes.
struct Colour {
  uint8_t r, g, b;
};

constexpr Colour kWhite{255, 255, 255}, kBlack{0, 0, 0}, kBar{0, 57, 115}, kGreen{30, 140, 60},
    kRed{190, 30, 40}, kYellow{240, 200, 30}, kBlue{20, 90, 200}, kGrey{120, 120, 120};

// An RGB raster held row-major, top row first, three bytes per pixel; every drawing call ends in
// put, which clips, so shapes may run past the edges, and save hands the whole buffer to
// encodeBmp24.
class Canvas {
 public:
  // The vector starts all zero (black); the fill is what gives a canvas any other background.
  Canvas(int w, int h, Colour c) : w_(w), h_(h), rgb_(static_cast<size_t>(w) * h * 3) {
    fill(0, 0, w - 1, h - 1, c);
  }
  // Blends c over the pixel by cover out of 255: 255 replaces it, 0 leaves it alone; white over
  // black at cover 128 gives (255*128 + 0*127)/255 = 128. Points outside the canvas are dropped
  // silently.
  void put(int x, int y, Colour c, int cover = 255) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint8_t* p = &rgb_[(static_cast<size_t>(y) * w_ + x) * 3];
    p[0] = static_cast<uint8_t>((c.r * cover + p[0] * (255 - cover)) / 255);
    p[1] = static_cast<uint8_t>((c.g * cover + p[1] * (255 - cover)) / 255);
    p[2] = static_cast<uint8_t>((c.b * cover + p[2] * (255 - cover)) / 255);
  }
  // Bounds are inclusive, so fill(0, 0, w - 1, h - 1) covers the whole canvas; l > r or t > b
  // draws nothing.
  void fill(int l, int t, int r, int b, Colour c) {
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) put(x, y, c);
  }
  // Four bands, each width pixels thick, laid inward from the edges of the inclusive rectangle;
  // the corners are painted twice, with the same opaque colour.
  void frame(int l, int t, int r, int b, int width, Colour c) {
    fill(l, t, r, t + width - 1, c);
    fill(l, b - width + 1, r, b, c);
    fill(l, t, l + width - 1, b, c);
    fill(r - width + 1, t, r, b, c);
  }
  // Takes every pixel whose squared distance from the centre is at most radius squared, so the
  // disc is 2 * radius + 1 wide: radius 8 about 9 spans 1..17.
  void disc(int cx, int cy, int radius, Colour c) {
    for (int y = cy - radius; y <= cy + radius; ++y)
      for (int x = cx - radius; x <= cx + radius; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) put(x, y, c);
  }
  // A text centred on (cx, cy).
  void text(const std::string& s, int size, int cx, int cy, Colour c) {
    // The string is centred horizontally on cx, and the baseline is moved from cy by half of
    // ascent minus descent as measure reports them; the engine's coverage goes to put, so glyph
    // edges blend with what lies beneath.
    auto ext = termsdk::text::measure(s, size);
    int x = cx - ext.width / 2;
    int baseline = cy + (ext.ascent - ext.descent) / 2;
    termsdk::text::draw(s, size, x, baseline, [&](int px, int py, uint8_t cover) { put(px, py, c, cover); });
  }
  // Row y gets top + (bottom - top) * y / h in int arithmetic, truncated toward zero, so the last
  // row stops short of bottom; with top 225, bottom 255 and h 240, row 120 gets 225 + 30 * 120 /
  // 240 = 240.
  void gradient(Colour top, Colour bottom) {
    for (int y = 0; y < h_; ++y) {
      Colour c{static_cast<uint8_t>(top.r + (bottom.r - top.r) * y / h_),
               static_cast<uint8_t>(top.g + (bottom.g - top.g) * y / h_),
               static_cast<uint8_t>(top.b + (bottom.b - top.b) * y / h_)};
      fill(0, y, w_ - 1, y, c);
    }
  }
  // False when the file cannot be opened or the write fails; the stream state after the write
  // carries both cases.
  bool save(const std::string& path) const {
    std::vector<uint8_t> bytes = termsdk::encodeBmp24(w_, h_, rgb_);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
  }

 private:
  int w_, h_;
  std::vector<uint8_t> rgb_;
};

// dir is set once by main before anything is drawn; ok is cleared by any writer that fails, and
// main turns that into exit status 1.
std::string dir;
bool ok = true;

// A failed file is reported and recorded, but drawing goes on, so the other resources are still
// written.
void save(const Canvas& c, const std::string& name) {
  if (!c.save(dir + "/" + name)) {
    std::fprintf(stderr, "payterm-resgen: cannot write %s\n", name.c_str());
    ok = false;
  }
}

// Idle pictures: a soft background with a card and a terminal, light enough for black text.
void splash(int n, Colour top, Colour bottom, Colour accent) {
  Canvas c(320, 240, kWhite);
  c.gradient(top, bottom);
  // Kept clear: the version text at (40, 120) and the merchant name along the bottom.
  c.fill(24 + n * 8, 44, 124 + n * 8, 106, accent);            // a card
  c.fill(34 + n * 8, 60, 62 + n * 8, 78, kYellow);             // its chip
  c.fill(196, 44, 272, 166, Colour{60, 60, 70});               // a terminal
  c.fill(204, 52, 264, 86, Colour{200, 230, 255});             // its screen
  // A 3 x 3 keypad: k % 3 picks the column and k / 3 the row, so k = 4 fills x 226..240, y
  // 118..132.
  for (int k = 0; k < 9; ++k) c.fill(206 + (k % 3) * 20, 96 + (k / 3) * 22, 220 + (k % 3) * 20, 110 + (k / 3) * 22, kGrey);
  c.text("payterm", 16, 234, 180, kBlack);
  save(c, "splashC" + std::to_string(n) + ".bmp");
}

// Key-hint bar: the confirm key on one side, the cancel key on the other.
void hintBar(const std::string& name, const std::string& confirm, const std::string& cancel, bool persian) {
  Canvas c(312, 30, kWhite);
  // Each button is 148 pixels wide, at x 4 or 160; the Persian bars put confirm on the right, and
  // the labels are centred 74 pixels in.
  int okLeft = persian ? 160 : 4, cancelLeft = persian ? 4 : 160;
  c.fill(okLeft, 2, okLeft + 147, 27, kGreen);
  c.fill(cancelLeft, 2, cancelLeft + 147, 27, kRed);
  c.text(confirm, 16, okLeft + 74, 15, kWhite);
  c.text(cancel, 16, cancelLeft + 74, 15, kWhite);
  save(c, name);
}

void logo(const std::string& name, int size, Colour back, const std::string& mark) {
  Canvas c(size, size, kWhite);
  // Radius size / 2 - 1 keeps the disc inside the canvas; the mark uses size 24 on the 72-pixel
  // logos and 12 on the 19-pixel ones.
  c.disc(size / 2, size / 2, size / 2 - 1, back);
  c.text(mark, size >= 40 ? 24 : 12, size / 2, size / 2, kWhite);
  save(c, name);
}

void billLogo(const std::string& name, Colour back, const std::string& word) {
  Canvas c(72, 72, kWhite);
  c.fill(4, 4, 67, 67, back);
  c.frame(4, 4, 67, 67, 2, kBlack);
  c.text(word, 12, 36, 36, kWhite);
  save(c, name);
}

void printLogo(const std::string& name, const std::string& word) {
  Canvas c(384, 64, kWhite);
  c.frame(40, 4, 343, 59, 3, kBlack);
  c.text(word, 32, 192, 32, kBlack);
  save(c, name);
}

void wifiIcon(int level) {
  Canvas c(19, 19, kBar);
  for (int i = 0; i < 4; ++i) {
    // Bar i is 2 * (1 + 2i) + 1 pixels wide and two rows tall, each one 4 rows above the last and
    // wider: i = 0 spans x 8..10, y 15..16, and i = 3 spans x 2..16, y 3..4. Bars below level are
    // white, the rest grey.
    int half = 1 + i * 2, top = 15 - i * 4;
    c.fill(9 - half, top, 9 + half, top + 1, i < level ? kWhite : kGrey);
  }
  save(c, "wf" + std::to_string(level) + ".bmp");
}

void markIcon(const std::string& name, Colour back, const std::string& letter) {
  Canvas c(22, 22, kBar);
  c.disc(11, 11, 10, back);
  c.text(letter, 12, 11, 11, kWhite);
  save(c, name);
}

// GIF animations on a small palette: 0 white, 1 light grey, 2 blue, 3 dark grey.
bool writeGif(const std::string& name, int w, int h, const std::vector<std::vector<uint8_t>>& frames, int delayCs) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName((dir + "/" + name).c_str(), false, &error);
  if (!gif) return false;
  GifColorType colours[4] = {{255, 255, 255}, {200, 200, 200}, {20, 90, 200}, {60, 60, 70}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  bool good = EGifPutScreenDesc(gif, w, h, 2, 0, map) == GIF_OK;
  // The NETSCAPE2.0 application block with sub-block 1 and loop count 0 makes viewers repeat the
  // animation forever.
  unsigned char loop[] = {1, 0, 0};
  good = good && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
  // Every frame covers the whole screen, so leaving the previous one in place (DISPOSE_DO_NOT)
  // never shows through.
  for (const auto& f : frames) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.DelayTime = delayCs;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    size_t len = EGifGCBToExtension(&gcb, ext);
    good = good && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) == GIF_OK;
    good = good && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    // After the first failure good stays false and later calls are skipped, but the file is still
    // closed, and the result needs both the writes and the close to succeed.
    for (int y = 0; good && y < h; ++y)
      good = EGifPutLine(gif, const_cast<GifPixelType*>(f.data() + static_cast<size_t>(y) * w), w) == GIF_OK;
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) == GIF_OK && good;
}

// The palette-index version of Canvas::disc, clipped to the frame.
void dot(std::vector<uint8_t>& f, int w, int h, int cx, int cy, int r, uint8_t colour) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x)
      if (x >= 0 && y >= 0 && x < w && y < h && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
        f[static_cast<size_t>(y) * w + x] = colour;
}

void loadingGif() {
  const int w = 100, h = 70;
  std::vector<std::vector<uint8_t>> frames;
  // Eight dots 45 degrees apart on a 24-pixel ring about (50, 35); in frame step, dot step is blue
  // and the rest light grey, so the highlight moves one place per frame. With y pointing down it
  // turns clockwise: k = 2 sits at (50, 59). At 10 cs a turn takes 0.8 s.
  for (int step = 0; step < 8; ++step) {
    std::vector<uint8_t> f(w * h, 0);
    for (int k = 0; k < 8; ++k) {
      double a = k * M_PI / 4;
      dot(f, w, h, 50 + static_cast<int>(24 * std::cos(a)), 35 + static_cast<int>(24 * std::sin(a)), 6,
          k == step ? 2 : 1);
    }
    frames.push_back(f);
  }
  if (!writeGif("loading.gif", w, h, frames, 10)) ok = false;
}

void antennaGif() {
  const int w = 140, h = 100;
  std::vector<std::vector<uint8_t>> frames;
  for (int step = 0; step < 4; ++step) {
    std::vector<uint8_t> f(w * h, 0);
    for (int y = 40; y < 95; ++y)
      for (int x = 67; x < 73; ++x) f[y * w + x] = 3;  // the mast
    dot(f, w, h, 70, 36, 6, 2);
    // Frame step draws step arcs, ring radii 18, 30 and 42, each covering -60..60 degrees on both
    // sides of the tip in 2-degree dots; frame 0 is the bare mast. At 25 cs the cycle takes one
    // second.
    for (int ring = 1; ring <= step; ++ring) {  // waves around the tip
      int r = 12 * ring + 6;
      for (int deg = -60; deg <= 60; deg += 2)
        for (int side : {-1, 1}) {
          double a = deg * M_PI / 180;
          dot(f, w, h, 70 + side * static_cast<int>(r * std::cos(a)), 36 + static_cast<int>(r * std::sin(a)), 1, 2);
        }
    }
    frames.push_back(f);
  }
  if (!writeGif("antenna.gif", w, h, frames, 25)) ok = false;
}

// 16-bit mono PCM at 8 kHz.
void tone(const std::string& name, const std::vector<std::pair<int, int>>& parts) {
  std::vector<int16_t> samples;
  // Each part gives 8 samples per millisecond; hz 0 gives silence. beepfail is 150 + 80 + 150 =
  // 380 ms, 3040 samples, 6080 data bytes.
  for (auto [hz, ms] : parts)
    for (int i = 0; i < 8 * ms; ++i)
      samples.push_back(hz ? static_cast<int16_t>(9000 * std::sin(2 * M_PI * hz * i / 8000.0)) : 0);
  std::ofstream out(dir + "/" + name, std::ios::binary);
  // Values are written in the host's byte order; WAV header fields are little-endian.
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  // The RIFF size is 36 plus the data, the 44-byte header less its first 8; fmt is 16 bytes long:
  // PCM (1), one channel, 8000 Hz, 16000 bytes a second (8000 * 2), block of 2, 16 bits.
  out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1);
  u32(8000), u32(16000), u16(2), u16(16), out.write("data", 4), u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
  if (!out) ok = false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: payterm-resgen DIR\n");
    return 2;
  }
  dir = argv[1];
  std::error_code ec;
  // The error is ignored; a directory that cannot be made shows up as failed writes, which clear
  // ok.
  std::filesystem::create_directories(dir, ec);
  // Text drawing needs fonts, so this is checked before anything is drawn or written.
  if (!termsdk::text::fontsAvailable()) {
    std::fprintf(stderr, "payterm-resgen: no fonts under /usr/share/fonts (fonts-noto-core, fonts-dejavu-core)\n");
    return 1;
  }
  splash(1, {225, 240, 255}, {255, 255, 255}, kBlue);
  splash(2, {230, 250, 230}, {255, 255, 255}, kGreen);
  splash(3, {255, 240, 225}, {255, 255, 255}, kRed);
  splash(4, {240, 235, 255}, {255, 255, 255}, Colour{110, 60, 160});

  const std::string confirmFa = u8"\u062a\u0627\u06cc\u06cc\u062f", cancelFa = u8"\u0627\u0646\u0635\u0631\u0627\u0641";
  hintBar("downOk.bmp", confirmFa, cancelFa, true);
  hintBar("downOkEn.bmp", "OK", "Cancel", false);
  hintBar("downPrint.bmp", u8"\u0686\u0627\u067e", cancelFa, true);
  hintBar("downPrintEn.bmp", "Print", "Cancel", false);
  hintBar("downTms.bmp", u8"\u062f\u0631\u06cc\u0627\u0641\u062a", cancelFa, true);
  hintBar("downTmsEn.bmp", "Download", "Cancel", false);

  logo("mci.bmp", 19, Colour{0, 150, 200}, "M");
  logo("mtn.bmp", 19, Colour{230, 180, 0}, "I");
  logo("rightel.bmp", 19, Colour{130, 30, 120}, "R");
  logo("mciLogo.bmp", 72, Colour{0, 150, 200}, "MCI");
  logo("mtnLogo.bmp", 72, Colour{230, 180, 0}, "MTN");
  logo("rightelLogo.bmp", 72, Colour{130, 30, 120}, "RTL");

  billLogo("bill_municipality.bmp", Colour{90, 120, 60}, "City");
  billLogo("bill_water.bmp", Colour{30, 120, 220}, "Water");
  billLogo("bill_electricity.bmp", Colour{220, 160, 0}, "Power");
  billLogo("bill_gas.bmp", Colour{200, 80, 30}, "Gas");
  billLogo("bill_telephone.bmp", Colour{60, 60, 140}, "Phone");
  billLogo("bill_cellphone.bmp", Colour{40, 140, 140}, "Mobile");
  billLogo("bill_tax.bmp", Colour{120, 90, 60}, "Tax");
  billLogo("bill_police.bmp", Colour{20, 40, 110}, "Police");

  printLogo("printLogo.bmp", u8"\u067e\u0631\u062f\u0627\u062e\u062a");
  printLogo("printLogoEn.bmp", "payterm");
  markIcon("rev.bmp", kRed, "R");
  markIcon("settl.bmp", kYellow, "S");
  // Only levels 1 to 4 are drawn, giving wf1.bmp to wf4.bmp.
  for (int level = 1; level <= 4; ++level) wifiIcon(level);
  loadingGif();
  antennaGif();
  tone("beepok.wav", {{1000, 150}});
  tone("beepfail.wav", {{300, 150}, {0, 80}, {300, 150}});
  return ok ? 0 : 1;
}
