// What the window module (a shared object of its own, so that a headless terminal never loads SDL2
// and the libraries behind it) offers the SDK once it is loaded: one C symbol that answers the
// front-end's functions (window.h).
#ifndef TERMSDK_FRONTENDS_WINDOW_ENTRY_H
#define TERMSDK_FRONTENDS_WINDOW_ENTRY_H

namespace termsdk::window {

struct Entry {
  bool (*start)();
  void (*stop)();
  bool (*waitForPowerButton)();
  void (*cancelPowerWait)();
};

// The name the loader asks the module for; a C name, so it does not depend on the C++ mangling.
constexpr const char* kEntrySymbol = "termsdk_window_entry";
using EntryFunction = const Entry* (*)();

}  // namespace termsdk::window

#endif
