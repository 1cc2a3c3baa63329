// The 384-dot thermal printer. Lines and bitmaps are composed into a buffer and printed in one go.
#ifndef PAYTERM_SDK_PRINTER_H
#define PAYTERM_SDK_PRINTER_H

#include "base.h"

SDK_EXTERN_C_BEGIN

#define SDK_PRINT_WIDTH_DOTS 384
#define SDK_PRINT_OUT_OF_PAPER (-102)
#define SDK_PRINT_BUSY (-103)

int sdkPrintInit(void);
// A text line in a 32-bit font word; alignment 0 left, 1 centre, 2 right; offset in dots;
// spacing in dots below the line.
int sdkPrintStr(const char* text, unsigned int font, int alignment, int offset, int spacing);
int sdkPrintBitMap(const char* path, int alignment, int offset);
int sdkPrintStartNoRollBack(void);
// 1 ready, SDK_PRINT_OUT_OF_PAPER, SDK_PRINT_BUSY.
int sdkPrintGetState(int timeoutMs);
// The printed width of a text in dots, in the given font word.
int sdkMultiGetPntStrDotLen(const char* text, unsigned int font);

SDK_EXTERN_C_END

#endif
