// The SDL2 window front-end: the 320x240 screen scaled up, a clickable keypad (the computer's
// keyboard works too), card swipes and device toggles. It runs on its own thread beside the
// control socket.
#ifndef TERMSDK_FRONTENDS_WINDOW_H
#define TERMSDK_FRONTENDS_WINDOW_H

namespace termsdk::window {

// false when no window could be opened (no display); the terminal then stays headless.
bool start();
void stop();

// After a halt: shows the terminal off with a power button and waits. true when the button was
// pressed, false when the window is closed, was never open, or cancelPowerWait() was called.
bool waitForPowerButton();
void cancelPowerWait();

}  // namespace termsdk::window

#endif
