// The menu engine: a title bar and pages of six numbered rows, a highlighted cursor moved by the
// arrows, number keys and touches on the rows, and a 30-second idle time-out.
#include <sdk.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/ui_message_ids.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "trace/trace.h"


namespace {

constexpr int kRowPitch = 33;
constexpr int kKeyPollMs = 100;
constexpr int kEmptyNoticeMs = 3000;
constexpr int kFontSize = 24;

struct Window {
  std::vector<const MenuItem*> visible;
  int cursor = 0;   // among the visible items, 0-based
  int titleMessage = 0;
  int page() const { return cursor / MENU_ROWS; }
};

// The menu bands are 33 pixels apart while text rows are 34 pixels high, so a band filled after
// the row above it was written would cut that row's descenders: every band is filled first, then
// every text is written.
void drawRows(const Window& w) {
  sdkDispClearAt(0, kRowPitch, screenWidth - 1, screenHeight - 1);
  sdkDispSetFontSize(kFontSize);
  sdkDispSetBackColor(sdkSysGetColorValue(7));
  int first = w.page() * MENU_ROWS;
  int last = std::min(first + MENU_ROWS, static_cast<int>(w.visible.size()));
  int top = kRowPitch * (w.cursor - first + 1);
  sdkDispSetRectColor(5, top, screenWidth - 6, top + kRowPitch, COLOR_MENU_CURSOR);
  for (int p = first; p < last; ++p) {
    sdkDispSetFontColor(sdkSysGetColorValue(p == w.cursor ? 7 : 0));
    char number[AMOUNT_TEXT_SIZE], shown[2 * AMOUNT_TEXT_SIZE];
    formatAmountWithSeparators(p + 1, number);
    localizeDigits(number, shown);
    std::string line = std::string(" ") + shown + ". " + w.visible[static_cast<size_t>(p)]->text;
    sdkDispFillRowRam(p - first + 1, line.c_str(), SDK_DISP_LABEL);
  }
  sdkDispSetFontColor(sdkSysGetColorValue(0));
  sdkDispBrushScreen();
}

void drawPage(const Window& w) {
  showTitle(w.titleMessage, 0);
  drawRows(w);
}

// A move within the page redraws the rows only; onto another page, the title and the page.
void moveCursor(Window& w, int to) {
  bool samePage = w.cursor / MENU_ROWS == to / MENU_ROWS;
  w.cursor = to;
  if (samePage) drawRows(w);
  else drawPage(w);
}

void registerRows() {
  for (int k = 1; k <= MENU_ROWS; ++k) {
    SdkTsRect rect = {5, kRowPitch * k, screenWidth - 1, kRowPitch * k + kRowPitch - 1};
    sdkTsAddKeyMap(&rect, '0' + k);
  }
}

int leave(int result) {
  sdkTsFlush();
  sdkKbKeyFlush();
  sdkTsFreeKeyMap();
  sdkTsClose();
  sdkDispSetFontColor(sdkSysGetColorValue(0));
  sdkDispSetBackColor(sdkSysGetColorValue(7));
  return result;
}

// The key a touch stands for: the number of the touched row's item on the page shown, or 0 when
// that number has no key (beyond 9: such items are chosen with the arrows and Enter).
int touchKey(const Window& w) {
  int key = sdkTsGetKeyValue();
  if (key < '1' || key > '0' + MENU_ROWS) return 0;
  int position = key - '0' + MENU_ROWS * w.page();
  return position <= 9 ? '0' + position : 0;
}

}  // namespace

int showMenuRows(int count, MenuItem* items, int selected, int titleMessage) {
  sdkKbKeyFlush();
  Window w;
  w.titleMessage = titleMessage;
  showTitle(titleMessage, 0);
  sdkTsOpen();
  sdkTsFreeKeyMap();
  sdkTsFlush();
  sdkKbKeyFlush();
  registerRows();

  for (int i = 0; items && i < count && static_cast<int>(w.visible.size()) < MENU_MAX_VISIBLE; ++i)
    if (items[i].visible == 1) w.visible.push_back(&items[i]);
  int visibleCount = static_cast<int>(w.visible.size());
  if (visibleCount == 0) {
    TRACE("menu[%d]: nothing to show", titleMessage);
    clearRows();
    showMessageRow(UI_MSG_NO_ITEMS, 2, SDK_DISP_CENTER, kEmptyNoticeMs);
    return leave(MENU_EMPTY);
  }

  w.cursor = selected >= 1 && selected <= visibleCount ? selected - 1 : 0;
  drawPage(w);
  unsigned int idle = sdkTimerGetId();
  for (;;) {
    int key = touchKey(w);
    if (key == 0) key = sdkKbWaitKey(SDK_KEY_ALL_MASK, kKeyPollMs);
    if (key == 0) {
      if (sdkTimerIsEnd(idle, MENU_IDLE_TIMEOUT_MS)) {
        TRACE("menu[%d]: time-out", titleMessage);
        return leave(-1);
      }
      continue;
    }
    idle = sdkTimerGetId();
    if (key == SDK_KEY_ENTER) {
      return leave(w.visible[static_cast<size_t>(w.cursor)]->value);
    } else if (key == SDK_KEY_UP) {
      moveCursor(w, w.cursor == 0 ? visibleCount - 1 : w.cursor - 1);
    } else if (key == SDK_KEY_DOWN) {
      moveCursor(w, w.cursor == visibleCount - 1 ? 0 : w.cursor + 1);
    } else if (key >= '1' && key <= '9') {
      int position = key - '0';
      if (position <= visibleCount) return leave(w.visible[static_cast<size_t>(position - 1)]->value);
    } else {
      TRACE("menu[%d]: key[%d] leaves", titleMessage, key);
      return leave(-1);
    }
  }
}

int showMenu(int count, MenuItem* items, int titleMessage) { return showMenuRows(count, items, -1, titleMessage); }

int showMenuEx(int count, MenuItem* items, int selected, int titleMessage) {
  return showMenuRows(count, items, selected, titleMessage);
}
