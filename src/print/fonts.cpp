// The printer fonts of the current language and the printer's start-up.
#include <sdk.h>

#include "core/messages.h"
#include "core/settings.h"
#include "print/layout.h"
#include "print/print.h"
#include "trace/trace.h"

// All zero until printerInit or setPrinterFont runs.
unsigned int titleFont = 0;
unsigned int bodyFont = 0;
unsigned int emphasisFont = 0;
unsigned int amountFont = 0;
int printSpacing = 1;

namespace {

// Indexed by printFontWord's kind, 0 to 5.
const unsigned int kFontKindWords[] = {0x00041400, 0x00031700, 0x00030500,
                                       0x00610400, 0x00647400, 0x00251800};
constexpr unsigned int kGeneralFontWord = 0x00212300;
constexpr unsigned int kFontFlag = 0x01000000;

}  // namespace

// Kinds outside 0..5 take the general word; a nonzero flag clears the top two bits and sets
// kFontFlag.
unsigned int printFontWord(int kind, int flag) {
  unsigned int word = kind >= 0 && kind < 6 ? kFontKindWords[kind] : kGeneralFontWord;
  if (flag) word = (word & 0x3FFFFFFF) | kFontFlag;
  return word;
}

// English takes kind 2 for all three, flagged on title and emphasis; other languages take kinds 0,
// 1 and 4.
void setPrinterFont() {
  if (currentLanguage() == LANGUAGE_ENGLISH) {
    titleFont = printFontWord(2, 1);
    bodyFont = printFontWord(2, 0);
    emphasisFont = printFontWord(2, 1);
  } else {
    titleFont = printFontWord(0, 1);
    bodyFont = printFontWord(1, 0);
    emphasisFont = printFontWord(4, 0);
  }
}

int startAlignment() { return currentLanguage() == LANGUAGE_ENGLISH ? 0 : 2; }

int printerInit(Setting*) {
  sdkPrintInit();
  setPrinterFont();
  // amountFont is set only here, so setPrinterFont after a language change leaves it as chosen at
  // start-up.
  amountFont = currentLanguage() == LANGUAGE_ENGLISH ? printFontWord(2, 1) : printFontWord(5, 1);
  TRACE("printer fonts for language %d: title 0x%08X body 0x%08X emphasis 0x%08X amount 0x%08X",
        currentLanguage(), titleFont, bodyFont, emphasisFont, amountFont);
  return 0;
}
