/*
 * Exports the C entry the loader looks up by name, returning one static table of window functions.
 */
#include "window/entry.h"

#include "window/window.h"

extern "C" __attribute__((visibility("default"))) const termsdk::window::Entry* termsdk_window_entry() {
  namespace w = termsdk::window;
  static const w::Entry entry{w::start, w::stop, w::waitForPowerButton, w::cancelPowerWait};
  return &entry;
}
