#include "printer/fonts.h"

namespace termsdk::printer {
namespace {

struct FontSize {
  unsigned int base;  // the word without its top byte
  int sizeDots;
};

// The font words in use. Arabic-script faces need a few dots more than Latin ones to read as well
// at the same height, so the Persian body word is larger than the English one.
const FontSize kFontSizes[] = {
    {0x041400, 26},  // Persian titles
    {0x031700, 24},  // Persian body
    {0x030500, 22},  // English body (titles and amounts with the bold flag)
    {0x610400, 20},  // small print
    {0x647400, 32},  // Persian voucher PIN
    {0x251800, 28},  // Persian amount
    {0x212300, kBodySizeDots},  // the general word
};

constexpr int kBoldStepDots = 4;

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
