// Loads the window module (built beside the SDK library) the first time the window is asked for.
// A terminal that runs headless never calls load(), so it starts without SDL2 and the fifty-odd
// libraries SDL2 brings in.
#ifndef TERMSDK_FRONTENDS_LOADER_WINDOW_LOADER_H
#define TERMSDK_FRONTENDS_LOADER_WINDOW_LOADER_H

#include <string>

#include "window/entry.h"

namespace termsdk::window {

// The module's entry, loading it if need be; nullptr (and *error says why) when it cannot be
// loaded: not built (no SDL2 on the build machine), or missing from beside the SDK library.
const Entry* load(std::string* error);

// The entry when the module has been loaded already, else nullptr; never loads it.
const Entry* loaded();

}  // namespace termsdk::window

#endif
