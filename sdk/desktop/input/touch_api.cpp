// The touch screen: touches become key codes through the rectangles the application registers.
#include <sdk/keyboard.h>

#include <mutex>
#include <vector>

#include "input/events.h"

namespace {

// sdkTsAddKeyMap refuses the registration that would go past this many rectangles.
constexpr size_t kMaxAreas = 64;

struct Touch {
  std::mutex lock;
  bool open = false;
  std::vector<std::pair<SdkTsRect, int>> areas;
};

Touch& touch() {
  // The function-local static is built on first use, so the lock exists before any API call takes
  // it.
  static Touch t;
  return t;
}

}  // namespace

extern "C" {

int sdkTsOpen(void) {
  std::lock_guard<std::mutex> g(touch().lock);
  touch().open = true;
  return SDK_OK;
}

int sdkTsClose(void) {
  std::lock_guard<std::mutex> g(touch().lock);
  touch().open = false;
  return SDK_OK;
}

int sdkTsFlush(void) {
  termsdk::input::flushTouches();
  return SDK_OK;
}

int sdkTsAddKeyMap(const SdkTsRect* rect, int keyCode) {
  if (!rect || rect->left > rect->right || rect->top > rect->bottom) return SDK_PARA_ERR;
  std::lock_guard<std::mutex> g(touch().lock);
  if (touch().areas.size() >= kMaxAreas) return SDK_ERR;
  touch().areas.emplace_back(*rect, keyCode);
  return SDK_OK;
}

int sdkTsFreeKeyMap(void) {
  std::lock_guard<std::mutex> g(touch().lock);
  touch().areas.clear();
  return SDK_OK;
}

// The lock is released around takeTouch, so waiting on the input queue never holds the touch
// state.
int sdkTsGetKeyValue(void) {
  {
    std::lock_guard<std::mutex> g(touch().lock);
    if (!touch().open) return SDK_ERR;
  }
  int x = 0, y = 0;
  // SDK_EQU means no touch was queued, and it is also returned for a touch outside every
  // rectangle.
  if (!termsdk::input::takeTouch(&x, &y)) return SDK_EQU;
  std::lock_guard<std::mutex> g(touch().lock);
  // Edges are inclusive and the earliest-registered rectangle wins where areas overlap. With left
  // 0 and right 99, a touch at x 99 maps.
  for (const auto& [r, code] : touch().areas)
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return code;
  return SDK_EQU;
}

}  // extern "C"
