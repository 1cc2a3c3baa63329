// Screen helpers: the title bar, message rows, label-value rows, bitmaps, status icons,
// animations and the two key waits every screen is made of.
#ifndef PAYTERM_UI_SCREEN_H
#define PAYTERM_UI_SCREEN_H

// Colour values of the screens.
#define COLOR_TITLE_BAR 462
#define COLOR_MENU_CURSOR 2804
#define COLOR_HIGHLIGHT 25791
#define COLOR_RESULT_ALTERNATE 49315
#define COLOR_RESULT 1128

// Screen geometry read at start-up (width and height in pixels, characters per row) and the row
// height chosen by multiLangInit.
extern int screenWidth;
extern int screenHeight;
extern int screenLettersPerRow;
extern int screenRowHeight;

// Title bars: clear the screen, fill the bar, write the title centred on row 0.
void showTitle(int messageNumber, int withStatus);
void showTitleText(const char* text, int withStatus);
void showResultTitle(const char* text, int alternate);
void showResultTitleMessage(int messageNumber, int alternate);

// Rows. With wait > 0 they wait for a key (waitForKey) and return it; otherwise 2.
int showMessageRow(int messageNumber, int row, int mode, int wait);
int showTextRow(const char* text, int row, int mode, int wait);
int showLabelValueRow(int labelMessage, int valueMessage, int row, int wait);
int showLabelValue(const char* label, const char* value, int row, int wait);
void showTwoRows(const char* text1, const char* text2, int row1, int row2);
void clearRows();
void clearRowRange(int first, int last);
void drawRect(int left, int top, int right, int bottom, unsigned int colour, int filled);

// Bitmaps.
int drawBmp(int x, int y, int width, int height, const char* path);
// The OK/cancel key-hint bar at the foot of the screen, in the current language.
void drawKeyHintBar();

// Status icons of the title bar (battery, link, operator, and with withDateTime the date).
void drawStatusBar(int withDateTime);

// Animations: kind 0 the antenna, a negative kind the loading wheel, a positive kind nothing.
extern int animationHandle;
void startAnimation(int kind);
void stopAnimation();

// Key waits: waitForKey returns the first key or 2 after ms; waitForConfirm returns 0 on Enter,
// 1 on Cancel, 2 after ms.
int waitForKey(int ms);
int waitForConfirm(int ms);

#endif
