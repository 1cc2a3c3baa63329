// Title bars, rows, bitmaps, animations and key waits.
#include <sdk.h>

#include "core/messages.h"
#include "core/settings.h"
#include "ui/screen.h"

// Draws the common screen parts through the SDK display: title bars, rows of text or of label and
// value, outlines and input boxes, bitmaps, GIF animations and two timed key waits. Output goes to
// the display buffer and is pushed with sdkDispBrushScreen. drawRect and drawInputBox do not push
// it, so their callers must. multiLangInit sets the row height that inputBoxTop uses. The row
// routines share one return rule through waitAfterRow: the key from waitForKey when a wait is
// asked for, and 2 otherwise.
int screenWidth = SDK_DISP_WIDTH;
int screenHeight = SDK_DISP_HEIGHT;
int screenLettersPerRow = 0;
// 34 until multiLangInit chooses 30 or 34.
int screenRowHeight = 34;
// While this is negative, startAnimation and stopAnimation do nothing.
int animationHandle = -1;

namespace {

constexpr int kTitleBarBottom = 32;
constexpr int kFontSize = 24;
constexpr int kKeyPollMs = 500;

// Clears the whole screen, so each title starts a new screen. The font colour is set to 7 for the
// title text and back to 0 afterwards, so later rows do not inherit it.
void titleBar(const char* text, unsigned int colour, bool withStatus) {
  sdkDispClearScreen();
  sdkDispSetRectColor(0, 0, screenWidth, kTitleBarBottom, colour);
  sdkDispSetFontSize(kFontSize);
  sdkDispSetFontColor(sdkSysGetColorValue(7));
  sdkDispFillRowRam(0, text, SDK_DISP_CENTER);
  if (withStatus) drawStatusBar(0);
  sdkDispSetFontColor(sdkSysGetColorValue(0));
  sdkDispBrushScreen();
}

// The same 2 is returned when no wait is asked and when a wait times out.
int waitAfterRow(int wait) { return wait > 0 ? waitForKey(wait) : 2; }

}  // namespace

// Any mode other than 8 is replaced by 7 with 34-pixel rows; mode 3, for example, becomes 7 and
// 34.
void multiLangInit(int mode) {
  int rowHeight = 30;
  if (mode != 8) {
    mode = 7;
    rowHeight = 34;
  }
  sdkSysMultiSetLineMode(mode, 7, rowHeight, 0);
  sdkSysMultiLangInit(2, mode);
  screenRowHeight = rowHeight;
}

void showTitle(int messageNumber, int withStatus) {
  char text[MESSAGE_TEXT_SIZE];
  getUiMessage(messageNumber, text);
  titleBar(text, COLOR_TITLE_BAR, withStatus != 0);
}

void showTitleText(const char* text, int withStatus) { titleBar(text, COLOR_TITLE_BAR, withStatus != 0); }

void showResultTitle(const char* text, int alternate) {
  titleBar(text, alternate ? COLOR_RESULT_ALTERNATE : COLOR_RESULT, false);
}

void showResultTitleMessage(int messageNumber, int alternate) {
  char text[MESSAGE_TEXT_SIZE];
  getUiMessage(messageNumber, text);
  showResultTitle(text, alternate);
}

int showTextRow(const char* text, int row, int mode, int wait) {
  sdkDispClearRow(row);
  sdkDispFillRowRam(row, text, mode);
  sdkDispBrushScreen();
  return waitAfterRow(wait);
}

int showMessageRow(int messageNumber, int row, int mode, int wait) {
  char text[MESSAGE_TEXT_SIZE];
  getUiMessage(messageNumber, text);
  return showTextRow(text, row, mode, wait);
}

int showLabelValue(const char* label, const char* value, int row, int wait) {
  sdkDispClearRow(row);
  sdkDispFillRowRam(row, label, SDK_DISP_LABEL);
  sdkDispFillRowRam(row, value, SDK_DISP_VALUE);
  sdkDispBrushScreen();
  return waitAfterRow(wait);
}

int showLabelValueRow(int labelMessage, int valueMessage, int row, int wait) {
  char label[MESSAGE_TEXT_SIZE], value[MESSAGE_TEXT_SIZE];
  getUiMessage(labelMessage, label);
  getUiMessage(valueMessage, value);
  return showLabelValue(label, value, row, wait);
}

void showTwoRows(const char* text1, const char* text2, int row1, int row2) {
  sdkDispClearRow(row1);
  sdkDispClearRow(row2);
  sdkDispFillRowRam(row1, text1, SDK_DISP_LABEL);
  sdkDispFillRowRam(row2, text2, SDK_DISP_VALUE);
  sdkDispBrushScreen();
}

void clearRowRange(int first, int last) {
  for (int row = first; row <= last; ++row) sdkDispClearRow(row);
  sdkDispBrushScreen();
}

// Rows 1 to 6, leaving the title on row 0.
void clearRows() { clearRowRange(1, 6); }

// An outline is four separate lines sharing corner pixels. Neither form pushes the buffer to the
// screen.
void drawRect(int left, int top, int right, int bottom, unsigned int colour, int filled) {
  if (filled) {
    sdkDispSetRectColor(left, top, right, bottom, colour);
    return;
  }
  sdkDispDrawLine(left, top, right, top, colour);
  sdkDispDrawLine(right, top, right, bottom, colour);
  sdkDispDrawLine(left, bottom, right, bottom, colour);
  sdkDispDrawLine(left, top, left, bottom, colour);
}

// Centres the 35-pixel box on the row, with integer division rounding toward zero. With 30-pixel
// rows, row 2 gives 60 + (-5)/2 = 58, so the box spans 58 to 93 around the row's 60 to 90. With
// 34-pixel rows it starts at 68.
int inputBoxTop(int row) { return row * screenRowHeight + (screenRowHeight - INPUT_BOX_HEIGHT) / 2; }

void drawInputBox(int row, int right) {
  const int top = inputBoxTop(row), bottom = top + INPUT_BOX_HEIGHT;
  drawRect(10, top, right, bottom, COLOR_TITLE_BAR, 0);
  drawRect(11, top + 1, right - 1, bottom - 1, COLOR_TITLE_BAR, 0);
}

int drawBmp(int x, int y, int width, int height, const char* path) {
  int result = sdkDispShowBmp(x, y, width, height, path);
  sdkDispBrushScreen();
  return result;
}

// Draws only the entry that matches bar, at (4, 209) in 312 by 30 pixels. The English bitmap is
// used only when the current language is English, the Persian one otherwise.
void drawKeyHintBar(KeyHintBar bar) {
  struct Bitmaps {
    KeyHintBar bar;
    const char* persian;
    const char* english;
  };
  static const Bitmaps kBars[] = {
      {KEY_HINT_OK_CANCEL, "/mtd0/res/downOk.bmp", "/mtd0/res/downOkEn.bmp"},
      {KEY_HINT_PRINT_CANCEL, "/mtd0/res/downPrint.bmp", "/mtd0/res/downPrintEn.bmp"},
      {KEY_HINT_DOWNLOAD_CANCEL, "/mtd0/res/downTms.bmp", "/mtd0/res/downTmsEn.bmp"},
  };
  for (const Bitmaps& b : kBars)
    if (b.bar == bar) drawBmp(4, 209, 312, 30, currentLanguage() == LANGUAGE_ENGLISH ? b.english : b.persian);
}

// A positive kind, or a negative handle, starts nothing; kind 0 shows the antenna at (90, 70), and
// a negative kind shows the wheel at (110, 85).
void startAnimation(int kind) {
  if (animationHandle < 0 || kind > 0) return;
  if (kind == 0) sdk3rdDisplayGIFStart("/mtd0/res/antenna.gif", 90, 70);
  else sdk3rdDisplayGIFStart("/mtd0/res/loading.gif", 110, 85);
}

void stopAnimation() {
  if (animationHandle < 0) return;
  sdk3rdDisplayGIFEnd();
}

// Pending keys are flushed first, so only a key pressed during the wait counts. Each poll lasts up
// to 500 ms, so the wait can run past ms by about one poll.
int waitForKey(int ms) {
  sdkKbKeyFlush();
  unsigned int timer = sdkTimerGetId();
  while (!sdkTimerIsEnd(timer, static_cast<unsigned int>(ms))) {
    int key = sdkKbWaitKey(SDK_KEY_ALL_MASK, kKeyPollMs);
    if (key > 0) return key;
  }
  return 2;
}

// Keys other than Enter and Cancel are ignored and the wait goes on.
int waitForConfirm(int ms) {
  sdkKbKeyFlush();
  unsigned int timer = sdkTimerGetId();
  while (!sdkTimerIsEnd(timer, static_cast<unsigned int>(ms))) {
    int key = sdkKbWaitKey(SDK_KEY_ALL_MASK, kKeyPollMs);
    if (key == SDK_KEY_ENTER) return 0;
    if (key == SDK_KEY_ESC) return 1;
  }
  return 2;
}
