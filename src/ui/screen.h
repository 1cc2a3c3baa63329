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

// The row layout: 8 the compact rows of the result screens (30 pixels), anything else the normal
// rows (34 pixels).
void multiLangInit(int mode);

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
// The framed input box of a dialog row, from x = 10 to right: two outlines one pixel apart,
// standing around the row the text is written on whatever the row height, so that what is typed
// sits in its middle, never on its border.
#define INPUT_BOX_HEIGHT 35
int inputBoxTop(int row);
void drawInputBox(int row, int right);
// The detail row of the result screens: with colour 462 or 25791 the row is a band of that colour
// with white text, otherwise a plain row. Label at the start side, value at the other.
int showMessageJustifiedNegativeEx(const char* label, const char* value, int row, unsigned int colour, int wait);
// A band of the colour under a label-value row of two messages.
int showColouredLabelValueRow(int labelMessage, int valueMessage, int row, unsigned int colour, int wait);

// Result rows: each reads currentTransaction and writes one detail row.
int showSucceedResultNprice(int row, unsigned int colour, int wait = 0);
int showAvailableAmount(int row, unsigned int colour, int wait = 0);
int showPhoneNumberResult(int row, unsigned int colour, int wait = 0);
int showVoucherSerialResult(int row, unsigned int colour, int wait = 0);
int showBillResult(int row, unsigned int colour, int wait = 0);
// Writes nothing (and returns 2) when the record has no purchase identifier.
int showPurchaseIdResult(int row, unsigned int colour, int wait = 0);
// The trace and reference numbers, or the one of them the answer carried; nothing (and 2) when
// it carried neither.
int showReferenceResult(int row, unsigned int colour, int wait = 0);
int showCardResult(int row, unsigned int colour, int wait = 0);
int showTerminalTimeResult(int row, unsigned int colour, int wait = 0);

// Bitmaps.
int drawBmp(int x, int y, int width, int height, const char* path);
// A bitmap file centred on the screen, its size read from its header and clamped to the screen:
// 0, -1 when the file is missing, -2 or -3 when its width or height cannot be read.
int drawBmpDep(const char* path);
// The settlement (IncompleteTransaction 1) or reversal (2) mark at (x, 5).
void dispIncompleteTrxIcon(int x);
// The key-hint bar at the foot of the screen, in the current language: what ENTER does (OK, print,
// download) beside cancel.
enum KeyHintBar { KEY_HINT_OK_CANCEL, KEY_HINT_PRINT_CANCEL, KEY_HINT_DOWNLOAD_CANCEL };
void drawKeyHintBar(KeyHintBar bar = KEY_HINT_OK_CANCEL);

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
