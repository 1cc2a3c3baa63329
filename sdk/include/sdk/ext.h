// Extras: QR and bar code bitmaps, and GIF animations.
#ifndef PAYTERM_SDK_EXT_H
#define PAYTERM_SDK_EXT_H

#include "base.h"

SDK_EXTERN_C_BEGIN

// Write a BMP file of the code; SDK_OK on success.
int sdkExtQRcodeCreateBmp(const char* text, int scale, const char* bmpPath);
int sdkExtBarcodeCreateBmp(const char* text, int scale, const char* bmpPath);

// Animations: a GIF plays at a position until it is ended.
int sdk3rdImageInit(void);
int sdk3rdDisplayGIFStart(const char* path, int x, int y);
int sdk3rdDisplayGIF(void);
int sdk3rdDisplayGIFEnd(void);

SDK_EXTERN_C_END

#endif
