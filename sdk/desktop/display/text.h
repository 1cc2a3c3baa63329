// Text layout shared by the screen, the printer and paytool: UTF-8 text shaped with HarfBuzz and
// rasterised with FreeType, in the Debian fonts found under /usr/share/fonts (an Arabic-script
// face with a Latin companion).
//
// A text that holds an Arabic-script character is laid out right to left as a whole: its visual
// order is the reverse of its text order, digits and Latin runs included. Every other text is laid
// out left to right. Callers that composed a text for one direction rely on this whole-line rule.
#ifndef TERMSDK_DISPLAY_TEXT_H
#define TERMSDK_DISPLAY_TEXT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace termsdk::text {

// True when the text holds a character of the Arabic script (letters, Persian or Arabic digits).
bool hasArabicScript(const std::string& utf8);
// True when the text holds a strong letter of any script (used to tell a label from a number).
bool hasLetters(const std::string& utf8);

struct Extent {
  int width = 0;    // advance width in pixels
  int ascent = 0;   // pixels above the baseline
  int descent = 0;  // pixels below the baseline (positive)
};

// How a text is set. The screen uses the plain regular face; the printer also uses the bold
// faces and whole-pixel advances, so that the width of a text is the sum of the widths of its
// pieces (a thermal printer's dots are whole) and padding computed from measured blanks lands
// exactly where it was measured.
struct Style {
  int pixelSize = 24;
  bool bold = false;
  bool wholePixels = false;
};

// Size of a text at a pixel size (12, 16, 24, 32 or any other positive size).
Extent measure(const std::string& utf8, int pixelSize);
Extent measure(const std::string& utf8, const Style& style);

// Receives the coverage (1..255) of one pixel of a glyph.
using Plot = std::function<void(int x, int y, uint8_t coverage)>;

// Draws a text with the left end of its baseline at (x, baselineY). Returns its extent.
Extent draw(const std::string& utf8, int pixelSize, int x, int baselineY, const Plot& plot);
Extent draw(const std::string& utf8, const Style& style, int x, int baselineY, const Plot& plot);

// One glyph of a drawn text: rows x width coverage bytes (0 where nothing is inked), the first
// of them at pixel (left, top).
struct GlyphMask {
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  const uint8_t* coverage = nullptr;
};
using Blit = std::function<void(const GlyphMask& glyph)>;

// As draw, a glyph at a time: the same pixels for a caller that copies whole glyphs.
Extent drawGlyphs(const std::string& utf8, const Style& style, int x, int baselineY, const Blit& blit);

// A text shaped once and kept by its holder: a queued ticket line is measured when it is queued
// and drawn when its page is rendered, long after the shared cache of shaped texts moved on.
struct Shaped;
using ShapedText = std::shared_ptr<const Shaped>;
ShapedText shape(const std::string& utf8, const Style& style);  // null for a size of 0 or less
Extent extentOf(const ShapedText& text);
Extent drawGlyphs(const ShapedText& text, int x, int baselineY, const Blit& blit);

// The number of bytes of a UTF-8 text that end on a character boundary at or before maxBytes.
size_t characterBoundary(const std::string& utf8, size_t maxBytes);

// False when no usable font was found (the text then has no extent and draws nothing).
bool fontsAvailable();

}  // namespace termsdk::text

#endif
