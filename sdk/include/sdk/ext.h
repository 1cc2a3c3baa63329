// Extras: QR and bar code bitmaps, and GIF animations.
#ifndef PAYTERM_SDK_EXT_H
#define PAYTERM_SDK_EXT_H

#include "base.h"

SDK_EXTERN_C_BEGIN

// Write a BMP file of the code (QR code; Code 128 bar code), scale dots per module; SDK_OK on
// success, SDK_ERR for a text the symbol cannot hold (nothing written), SDK_PARA_ERR for no text.
// A bar code wider than the paper at that scale is made with the widest module that fits it.
int sdkExtQRcodeCreateBmp(const char* text, int scale, const char* bmpPath);
int sdkExtBarcodeCreateBmp(const char* text, int scale, const char* bmpPath);

// Animations: a GIF plays at a position until it is ended.
int sdk3rdImageInit(void);
int sdk3rdDisplayGIFStart(const char* path, int x, int y);
int sdk3rdDisplayGIF(void);
int sdk3rdDisplayGIFEnd(void);

SDK_EXTERN_C_END

#endif
