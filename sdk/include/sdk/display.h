// The colour screen: 320 by 240 pixels, 16-bit colours (RGB565).
//
// Text is written by rows. Row 0 is the title row; the row height is the one set by
// sdkSysMultiSetLineMode (34 pixels: rows 0 to 6, or 30 pixels: rows 0 to 7). A text that holds an
// Arabic-script character (letters or Persian digits) is laid out right to left as a whole, any
// other text left to right. Text is drawn without painting a background, so it can sit on a filled
// rectangle; the background colour is what the clear operations paint.
//
// Everything is composed in the display buffer; sdkDispBrushScreen shows the finished screen.
#ifndef PAYTERM_SDK_DISPLAY_H
#define PAYTERM_SDK_DISPLAY_H

#include "base.h"

SDK_EXTERN_C_BEGIN

#define SDK_DISP_WIDTH 320
#define SDK_DISP_HEIGHT 240

// Placement of a text on its row (sdkDispFillRowRam).
#define SDK_DISP_CENTER 11  // centred
#define SDK_DISP_LABEL 7    // the label's side: the right of a right-to-left row, else the left
#define SDK_DISP_VALUE 19   // the value's side: the other end of the row from its label

// Font sizes in pixels: 12, 16, 24 or 32 (other values take the nearest).
int sdkDispSetFontSize(int size);
int sdkDispGetFontSize(void);
// Colours are RGB565 values (see sdkSysGetColorValue for the palette).
int sdkDispSetFontColor(unsigned int colour);
int sdkDispSetBackColor(unsigned int colour);

// Width and height of the screen in pixels.
int sdkDispGetScreenPixel(int* width, int* height);

// Clears the whole screen, one row, or the rectangle (left, top) to (right, bottom) inclusive,
// with the background colour.
int sdkDispClearScreen(void);
int sdkDispClearRow(int row);
int sdkDispClearAt(int left, int top, int right, int bottom);

// Writes a text on a row with a placement mode. Does not clear the row first, so a label
// (SDK_DISP_LABEL) and a value (SDK_DISP_VALUE) can share it. A text too wide for the screen (or,
// for a value, for the room its row's label leaves) is drawn in the largest smaller font size that
// fits, 16 or 12. SDK_PARA_ERR for a row off the screen.
int sdkDispFillRowRam(int row, const char* text, int mode);
// Writes a text with its top-left corner at a pixel position.
int sdkDispDrawText(int x, int y, const char* text);

// A filled rectangle (corners inclusive) and a one-pixel line.
int sdkDispSetRectColor(int left, int top, int right, int bottom, unsigned int colour);
int sdkDispDrawLine(int x1, int y1, int x2, int y2, unsigned int colour);

// Draws a BMP file (a terminal path) at (x, y), scaled to width by height. SDK_ERR when the file is
// missing or not a bitmap this SDK reads (1, 4, 8, 16, 24 or 32 bits, uncompressed).
int sdkDispShowBmp(int x, int y, int width, int height, const char* path);

// The SDK's own status icons, drawn with their top-left corner at (x, y).
#define SDK_ICON_BATTERY 1  // level 0-4, 98 error, 99 full
#define SDK_ICON_SIGNAL 3   // mobile signal level 0-5
#define SDK_ICON_OPERATOR 4 // unknown operator (level ignored)
#define SDK_ICON_WIFI 6     // Wi-Fi level 0-3
int sdkDispShowIcon(int icon, int level, int x, int y);

// Shows the composed buffer on the screen.
int sdkDispBrushScreen(void);

SDK_EXTERN_C_END

#endif
