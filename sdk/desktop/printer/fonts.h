// The printer's font words: the 32-bit value the application passes with every printed line,
// mapped to a face weight and a size in dots that look like a thermal receipt (titles large and
// bold, body regular, amounts and the voucher PIN large).
#ifndef TERMSDK_PRINTER_FONTS_H
#define TERMSDK_PRINTER_FONTS_H

#include "display/text.h"

namespace termsdk::printer {

// The word's top byte 0x01 makes a face bold and a step larger; the bits 0xC0 of that byte are
// ignored (the application clears them).
constexpr unsigned int kBoldFlag = 0x01000000u;
// The body face, taken for a word the printer does not know.
constexpr int kBodySizeDots = 20;

// The text style of a font word. False for a word the printer does not know: the style is then
// the body face.
bool styleForFontWord(unsigned int word, text::Style* style);

}  // namespace termsdk::printer

#endif
