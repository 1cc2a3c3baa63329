// Where everything sits in the window, in window pixels. The window writes these places to
// DIR/window.layout ("X Y W H NAME" a line) so that a script can click a button by its name.
#ifndef TERMSDK_FRONTENDS_WINDOW_LAYOUT_H
#define TERMSDK_FRONTENDS_WINDOW_LAYOUT_H

#include "display/screen.h"
#include "printer/paper.h"
#include "window/frame.h"

namespace termsdk::window {

constexpr int kScale = 2;
constexpr int kMargin = 12;
constexpr int kPanelGap = 16;
constexpr Rect kScreen{kMargin, kMargin, display::kWidth * kScale, display::kHeight * kScale};

// The device toggles in one row under the screen.
constexpr int kToggleCount = 5;
constexpr int kToggleGap = 10;
constexpr int kToggleH = 32;
constexpr int kToggleY = kScreen.y + kScreen.h + kPanelGap;
constexpr int kToggleW = (kScreen.w - (kToggleCount - 1) * kToggleGap) / kToggleCount;

// The keypad: three columns beside the screen, then the card menu's button under it.
constexpr int kKeyW = 66, kKeyH = 38, kKeyGap = 6;
constexpr int kKeypadX = kScreen.x + kScreen.w + kPanelGap;
constexpr int kKeypadW = 3 * kKeyW + 2 * kKeyGap;
constexpr int kKeyRows = 7;
constexpr Rect kCardsButton{kKeypadX, kMargin + kKeyRows * (kKeyH + kKeyGap) + 8, kKeypadW, 36};
// The open card menu lies over the keypad, an entry under the other.
constexpr int kMenuEntryH = 32, kMenuGap = 4;

constexpr int kWinH = kToggleY + kToggleH + kMargin;
// The roll: the printer's width of paper, from the top to the bottom margin.
constexpr Rect kRoll{kKeypadX + kKeypadW + kPanelGap, kMargin, printer::kRollWidthDots + 16, kWinH - 2 * kMargin};
constexpr int kWinW = kRoll.x + kRoll.w + kMargin;

// The power button on the dark screen of a halted terminal.
constexpr Rect kPowerButton{kScreen.x + kScreen.w / 2 - 90, kScreen.y + kScreen.h / 2 - 30, 180, 60};

// The beep's flash: a frame around the screen for a few frames.
constexpr int kFlashThickness = 6;
constexpr int kFlashFrames = 6;

}  // namespace termsdk::window

#endif
