// The window is composed in our own pixel buffer (screen, keypad, roll, labels drawn with the SDK's
// text engine) and shown as one texture, so SDL is only a surface and an event source. Every SDL
// call happens on the window's thread.
//
// Keyboard: digits (and the number pad) press the digits, Enter Enter, Esc Cancel, Backspace
// Backspace, Delete Clear, the arrows Up and Down, F1 F6 F7 themselves; F2 opens the card menu.
#include "window/window.h"

#include <SDL.h>

#include <sdk/keyboard.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/private_files.h"
#include "core/terminal.h"
#include "display/screen.h"
#include "display/text.h"
#include "headless/device_keys.h"
#include "input/events.h"
#include "window/cards.h"
#include "window/frame.h"
#include "window/layout.h"
#include "window/roll.h"

namespace termsdk::window {
namespace {

constexpr uint32_t kBackground = 0xFF2B2B30, kButton = 0xFF4A4A55, kMenuButton = 0xFF3C5A78,
                   kLabel = 0xFFFFFFFF, kFlash = 0xFFFFC107, kOff = 0xFF08080A, kPower = 0xFF2E7D32;
constexpr int kLabelSize = 16;
constexpr int kFrameMs = 33;
constexpr int kWheelRows = 60;

struct Button {
  std::string name;    // in window.layout
  std::string label;
  Rect at;
  std::function<void()> press;
  int toggle = -1;     // a device toggle's place in toggles(): its label follows the device
};

// A device toggle: a control-socket device word and the values a click goes through, in order.
struct ToggleState {
  int value;
  const char* label;
};
struct Toggle {
  const char* deviceWord;
  int fallback;
  std::vector<ToggleState> states;
};

const std::vector<Toggle>& toggles() {
  static const std::vector<Toggle> all = {
      {"paper", 1, {{1, "Paper in"}, {0, "Paper out"}}},
      {"power", 1, {{1, "Mains"}, {0, "On battery"}}},
      {"battery", 4,
       {{4, "Battery 4/4"}, {3, "Battery 3/4"}, {2, "Battery 2/4"}, {1, "Battery 1/4"}, {0, "Battery 0/4"},
        {-1, "Battery low"}, {-2, "Battery failing"}}},
      {"sim", 1, {{1, "SIM in"}, {0, "No SIM"}}},
      {"connect-refused", 0, {{0, "Link up"}, {1, "Link down"}}},
  };
  return all;
}

int toggleValue(const Toggle& t) {
  const control::DeviceKey* key = control::findDeviceKey(t.deviceWord);
  return key ? deviceInt(key->section, key->key, t.fallback) : t.fallback;
}

// The state after the current one; a value set from elsewhere not in the list starts it over.
void advance(const Toggle& t) {
  const control::DeviceKey* key = control::findDeviceKey(t.deviceWord);
  if (!key) return;
  const int now = toggleValue(t);
  size_t next = 0;
  for (size_t i = 0; i < t.states.size(); ++i)
    if (t.states[i].value == now) next = (i + 1) % t.states.size();
  const std::string value = std::to_string(t.states[next].value);
  if (control::deviceValueAccepted(*key, value)) setDeviceValue(key->section, key->key, value);
}

std::string toggleLabel(const Toggle& t) {
  const int now = toggleValue(t);
  for (const ToggleState& s : t.states)
    if (s.value == now) return s.label;
  return std::string(t.deviceWord) + " " + std::to_string(now);
}

std::vector<Button> keypad() {
  auto key = [](int code) { return [code] { input::push(input::Event::key(code)); }; };
  const struct {
    const char* label;
    int code;
  } grid[] = {{"F1", SDK_KEY_F1}, {"F6", SDK_KEY_F6}, {"F7", SDK_KEY_F7},
              {"1", '1'}, {"2", '2'}, {"3", '3'}, {"4", '4'}, {"5", '5'}, {"6", '6'},
              {"7", '7'}, {"8", '8'}, {"9", '9'}, {"Clear", SDK_KEY_CLEAR}, {"0", '0'},
              {"Back", SDK_KEY_BACKSPACE}, {"Up", SDK_KEY_UP}, {"Down", SDK_KEY_DOWN},
              {"Cancel", SDK_KEY_ESC}, {"", 0}, {"", 0}, {"Enter", SDK_KEY_ENTER}};
  std::vector<Button> b;
  for (int i = 0; i < static_cast<int>(sizeof grid / sizeof grid[0]); ++i) {
    if (!grid[i].code) continue;
    b.push_back({std::string("key ") + grid[i].label, grid[i].label,
                 {kKeypadX + (i % 3) * (kKeyW + kKeyGap), kMargin + (i / 3) * (kKeyH + kKeyGap), kKeyW, kKeyH},
                 key(grid[i].code)});
  }
  return b;
}

std::vector<Button> cardMenu() {
  std::vector<Button> b;
  int y = kMargin;
  for (const TestCard& card : testCards(options().cardsFile)) {
    b.push_back({"card " + card.label, card.label, {kKeypadX, y, kKeypadW, kMenuEntryH},
                 [card] { input::push(input::Event::swipe(card.track2, card.readable)); }});
    y += kMenuEntryH + kMenuGap;
  }
  return b;
}

std::vector<Button> toggleRow() {
  std::vector<Button> b;
  int x = kScreen.x;
  for (size_t i = 0; i < toggles().size(); ++i) {
    const Toggle& t = toggles()[i];
    b.push_back({std::string("toggle ") + t.deviceWord, "", {x, kToggleY, kToggleW, kToggleH}, [&t] { advance(t); },
                 static_cast<int>(i)});
    x += kToggleW + kToggleGap;
  }
  return b;
}

int keyForSdl(SDL_Keycode k) {
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return '1' + (k - SDLK_KP_1);
  switch (k) {
    case SDLK_KP_0: return '0';
    case SDLK_RETURN: case SDLK_KP_ENTER: return SDK_KEY_ENTER;
    case SDLK_ESCAPE: return SDK_KEY_ESC;
    case SDLK_BACKSPACE: return SDK_KEY_BACKSPACE;
    case SDLK_DELETE: return SDK_KEY_CLEAR;
    case SDLK_UP: return SDK_KEY_UP;
    case SDLK_DOWN: return SDK_KEY_DOWN;
    case SDLK_F1: return SDK_KEY_F1;
    case SDLK_F6: return SDK_KEY_F6;
    case SDLK_F7: return SDK_KEY_F7;
    default: return 0;
  }
}

struct Window {
  std::mutex lock;
  std::thread thread;
  std::atomic<bool> running{false};
  std::atomic<int> opened{0};  // 0 pending, 1 open, -1 failed
  // The power button: the halt waits on these.
  std::mutex powerLock;
  std::condition_variable powerChanged;
  bool halted = false;         // the terminal is off, the power button shows
  bool powerPressed = false;
  bool gone = false;           // the window was closed or stopped
  bool cancelled = false;
};

// Never destroyed: the window thread must be stopped before anything it uses goes away, which an
// exit handler registered after those are built guarantees (see start()).
Window& win() {
  static Window* w = new Window;
  return *w;
}

void stopAtExit() { stop(); }

bool isHalted() {
  Window& w = win();
  std::lock_guard<std::mutex> g(w.powerLock);
  return w.halted;
}

void setGone() {
  Window& w = win();
  std::lock_guard<std::mutex> g(w.powerLock);
  w.gone = true;
  w.powerChanged.notify_all();
}

void writeLayout(const std::vector<Button>& buttons, const std::vector<Button>& menu) {
  const std::string path = options().root + "/window.layout";
  std::ofstream out(path, std::ios::trunc);
  auto line = [&out](const Rect& r, const std::string& name) {
    out << r.x << ' ' << r.y << ' ' << r.w << ' ' << r.h << ' ' << name << '\n';
  };
  line({0, 0, kWinW, kWinH}, "window");
  line(kScreen, "screen");
  line(kRoll, "roll");
  line(kPowerButton, "power-on");
  for (const Button& b : buttons) line(b.at, b.name);
  for (const Button& b : menu) line(b.at, b.name);
  out.close();
  makePrivate(path);
}

class View {
 public:
  View() : buttons_(keypad()), menu_(cardMenu()) {
    std::vector<Button> row = toggleRow();
    buttons_.insert(buttons_.end(), row.begin(), row.end());
    buttons_.push_back({"cards", "Swipe a card (F2)", kCardsButton, [this] { menuOpen_ = true; }});
    writeLayout(buttons_, menu_);
  }

  void key(SDL_Keycode k) {
    if (k == SDLK_F2) {
      menuOpen_ = !menuOpen_;
      return;
    }
    if (int code = keyForSdl(k); code && !isHalted()) input::push(input::Event::key(code));
  }

  void click(int x, int y) {
    if (isHalted()) {
      if (kPowerButton.contains(x, y)) {
        Window& w = win();
        std::lock_guard<std::mutex> g(w.powerLock);
        w.powerPressed = true;
        w.powerChanged.notify_all();
      }
      return;
    }
    if (menuOpen_) {
      // A click anywhere closes the menu; on an entry it swipes that card too.
      menuOpen_ = false;
      for (const Button& b : menu_)
        if (b.at.contains(x, y)) b.press();
      return;
    }
    if (kScreen.contains(x, y)) input::push(input::Event::touch((x - kScreen.x) / kScale, (y - kScreen.y) / kScale));
    for (const Button& b : buttons_)
      if (b.at.contains(x, y)) b.press();
  }

  void wheel(int x, int y, int notches) {
    if (kRoll.contains(x, y)) roll_.scroll(notches * kWheelRows);
  }

  // Takes what the terminal did since the last frame; true when the window must be drawn again.
  bool update() {
    bool changed = roll_.takeNewPages();
    changed = roll_.feed() || changed;
    const long beeps = deviceEventsPosted("beep");
    if (beeps != beepsSeen_) flashLeft_ = kFlashFrames;
    beepsSeen_ = beeps;
    changed = changed || flashLeft_ > 0 || flashShown_;
    std::vector<uint16_t> screen = display::pixels();
    if (screen != screen_) {
      screen_.swap(screen);
      changed = true;
    }
    std::string state = isHalted() ? "off" : "on";
    for (const Toggle& t : toggles()) state += toggleLabel(t);
    if (state != state_) {
      state_ = state;
      changed = true;
    }
    return changed;
  }

  void draw(Frame& f) {
    flashShown_ = flashLeft_ > 0;
    if (isHalted()) {
      f.fill(kScreen, kOff);
      f.fill(kPowerButton, kPower);
      f.text("Power on", 24, kPowerButton, kLabel);
    } else {
      drawScreen(f);
    }
    if (flashLeft_ > 0) {
      --flashLeft_;
      f.outline({kScreen.x - kFlashThickness, kScreen.y - kFlashThickness, kScreen.w + 2 * kFlashThickness,
                 kScreen.h + 2 * kFlashThickness},
                kFlashThickness, kFlash);
    }
    for (const Button& b : buttons_) {
      f.fill(b.at, b.name == "cards" ? kMenuButton : kButton);
      f.text(b.toggle >= 0 ? toggleLabel(toggles()[static_cast<size_t>(b.toggle)]) : b.label, kLabelSize, b.at, kLabel);
    }
    if (menuOpen_ && !menu_.empty()) {
      const Rect& last = menu_.back().at;
      f.fill({kKeypadX - kMenuGap, kMargin - kMenuGap, kKeypadW + 2 * kMenuGap, last.y + last.h - kMargin + 2 * kMenuGap},
             kBackground);
      for (const Button& b : menu_) {
        f.fill(b.at, kMenuButton);
        f.text(b.label, kLabelSize, b.at, kLabel);
      }
    }
    roll_.draw(f, kRoll);
  }

 private:
  void drawScreen(Frame& f) const {
    const std::vector<uint16_t>& screen = screen_;
    if (screen.size() != static_cast<size_t>(display::kWidth) * display::kHeight) return;
    for (int y = 0; y < kScreen.h; ++y)
      for (int x = 0; x < kScreen.w; ++x) {
        const uint16_t c = screen[(y / kScale) * display::kWidth + x / kScale];
        const uint32_t r = ((c >> 11) & 0x1F) * 255 / 31, g = ((c >> 5) & 0x3F) * 255 / 63, b = (c & 0x1F) * 255 / 31;
        f.set(kScreen.x + x, kScreen.y + y, 0xFF000000u | (r << 16) | (g << 8) | b);
      }
  }

  std::vector<Button> buttons_;
  std::vector<Button> menu_;
  bool menuOpen_ = false;
  Roll roll_;
  long beepsSeen_ = deviceEventsPosted("beep");
  int flashLeft_ = 0;
  bool flashShown_ = false;            // the last frame drawn had the flash: the next takes it off
  std::vector<uint16_t> screen_;       // the terminal's screen as last drawn
  std::string state_;                  // power and the toggles' labels as last drawn
};

void run() {
  Window& w = win();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    w.opened = -1;
    return;
  }
  SDL_Window* window = SDL_CreateWindow("payterm", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWinW, kWinH, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STREAMING, kWinW, kWinH)
                                  : nullptr;
  if (!texture) {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    w.opened = -1;
    return;
  }
  View view;
  w.opened = 1;
  bool closed = false;
  while (w.running && !closed) {
    SDL_Event e;
    // Any event may have changed or uncovered the window; otherwise it is drawn only on a change.
    bool dirty = false;
    if (SDL_WaitEventTimeout(&e, kFrameMs)) {
      dirty = true;
      do {
        if (e.type == SDL_QUIT) closed = true;
        if (e.type == SDL_KEYDOWN && !e.key.repeat) view.key(e.key.keysym.sym);
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) view.click(e.button.x, e.button.y);
        if (e.type == SDL_MOUSEWHEEL) {
          int x = 0, y = 0;
          SDL_GetMouseState(&x, &y);
          view.wheel(x, y, e.wheel.y);
        }
      } while (SDL_PollEvent(&e));
    }
    if (!view.update() && !dirty) continue;
    Frame f(kWinW, kWinH, kBackground);
    view.draw(f);
    SDL_UpdateTexture(texture, nullptr, f.data(), kWinW * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  const bool wasHalted = isHalted();
  setGone();
  // Closing the window of a running terminal switches it off, from a thread that may join this
  // one; a halted terminal is already on its way out.
  if (closed && !wasHalted) std::thread([] { haltTerminal(); }).detach();
}

}  // namespace

bool start() {
  Window& w = win();
  std::lock_guard<std::mutex> g(w.lock);
  if (w.running) return true;
  // Build what the window thread uses before registering the exit handler, so that the handler
  // runs (and joins the thread) before any of them is destroyed.
  termsdk::text::fontsAvailable();
  display::brushCount();
  input::scriptLeft();
  deviceInt("PRINTER", "Paper", 1);
  static const bool registered = std::atexit(stopAtExit) == 0;
  (void)registered;
  w.running = true;
  w.opened = 0;
  w.thread = std::thread(run);
  while (w.opened == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (w.opened < 0) {
    w.running = false;
    w.thread.join();
    return false;
  }
  return true;
}

void stop() {
  Window& w = win();
  std::lock_guard<std::mutex> g(w.lock);
  if (!w.thread.joinable()) return;
  w.running = false;
  if (w.thread.get_id() != std::this_thread::get_id()) w.thread.join();
  else w.thread.detach();
}

bool waitForPowerButton() {
  Window& w = win();
  if (w.opened != 1) return false;
  std::unique_lock<std::mutex> g(w.powerLock);
  w.halted = true;
  w.powerChanged.wait(g, [&w] { return w.powerPressed || w.gone || w.cancelled; });
  return w.powerPressed && !w.cancelled;
}

void cancelPowerWait() {
  Window& w = win();
  std::lock_guard<std::mutex> g(w.powerLock);
  w.cancelled = true;
  w.powerChanged.notify_all();
}

}  // namespace termsdk::window
