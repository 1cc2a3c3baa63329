#include "printer/fonts.h"

namespace termsdk::printer {
namespace {

struct FontSize {
  unsigned int base;  // the word without its top byte
  int sizeDots;
};

// The font words in use. Arabic-script faces need a few dots more than Latin ones to read as well
// at the same height, so the Persian body word is larger than the English one.
// Sizes are chosen so that the longest receipt lines (a label and a number of twenty digits) fit
// the roll, as they do on the terminal's own printer fonts.
const FontSize kFontSizes[] = {
    {0x041400, 20},  // Persian titles
    {0x031700, 20},  // Persian body
    {0x030500, 16},  // English body (titles and amounts with the bold flag)
    {0x610400, 16},  // small print
    {0x647400, 26},  // Persian voucher PIN
    {0x251800, 24},  // Persian amount
    {0x212300, kBodySizeDots},  // the general word
};

constexpr int kBoldStepDots = 2;

}  // namespace

bool styleForFontWord(unsigned int word, text::Style* style) {
  style->wholePixels = true;
  style->bold = false;
  style->pixelSize = kBodySizeDots;
  const unsigned int top = (word >> 24) & 0x3F;
  if (top > 1) return false;
  const unsigned int base = word & 0x00FFFFFF;
  for (const FontSize& f : kFontSizes) {
    if (f.base != base) continue;
    style->bold = top == 1;
    style->pixelSize = f.sizeDots + (style->bold ? kBoldStepDots : 0);
    return true;
  }
  return false;
}

}  // namespace termsdk::printer
