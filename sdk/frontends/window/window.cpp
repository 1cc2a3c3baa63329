// The window is composed in our own pixel buffer (screen, keypad, labels drawn with the SDK's text
// engine) and shown as one texture, so SDL is only a surface and an event source. Every SDL call
// happens on the window's thread.
#include "window/window.h"

#include <SDL.h>

#include <sdk/keyboard.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/terminal.h"
#include "display/screen.h"
#include "display/text.h"
#include "input/events.h"

namespace termsdk::window {
namespace {

constexpr int kScale = 2;
constexpr int kScreenX = 12, kScreenY = 12;
constexpr int kPanelX = kScreenX + display::kWidth * kScale + 16;
constexpr int kButtonW = 66, kButtonH = 38, kGap = 6;
constexpr int kWinW = kPanelX + 3 * (kButtonW + kGap) + 8;
constexpr int kWinH = kScreenY * 2 + display::kHeight * kScale + 40;

struct Button {
  std::string label;
  int x, y, w, h;
  std::function<void()> press;
};

class Frame {
 public:
  std::vector<uint32_t> px = std::vector<uint32_t>(kWinW * kWinH, 0xFF2B2B30);
  void fill(int l, int t, int w, int h, uint32_t c) {
    for (int y = std::max(t, 0); y < std::min(t + h, kWinH); ++y)
      for (int x = std::max(l, 0); x < std::min(l + w, kWinW); ++x) px[y * kWinW + x] = c;
  }
  void text(const std::string& s, int size, int cx, int cy, uint32_t c) {
    auto ext = termsdk::text::measure(s, size);
    termsdk::text::draw(s, size, cx - ext.width / 2, cy + (ext.ascent - ext.descent) / 2,
                        [&](int x, int y, uint8_t cover) {
                          if (x < 0 || y < 0 || x >= kWinW || y >= kWinH || cover < 96) return;
                          px[y * kWinW + x] = c;
                        });
  }
};

uint32_t argbOf(uint16_t c) {
  uint32_t r = ((c >> 11) & 0x1F) * 255 / 31, g = ((c >> 5) & 0x3F) * 255 / 63, b = (c & 0x1F) * 255 / 31;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Test cards for the swipe buttons: DIR/cards.txt holds "label track2" lines; otherwise two
// cards with valid check digits.
std::vector<std::pair<std::string, std::string>> testCards() {
  std::vector<std::pair<std::string, std::string>> cards;
  std::ifstream in(options().root + "/cards.txt");
  std::string label, track;
  while (cards.size() < 4 && in >> label >> track) cards.emplace_back(label, track);
  if (cards.empty()) {
    cards = {{"Card A", "5555555555554444=25121010000012300000"},
             {"Card B", "6037991234567893=26011010000045600000"}};
  }
  return cards;
}

std::vector<Button> makeButtons() {
  std::vector<Button> b;
  auto key = [](int code) { return [code] { input::push(input::Event::key(code)); }; };
  const struct {
    const char* label;
    int code;
  } grid[] = {{"F1", SDK_KEY_F1}, {"F6", SDK_KEY_F6}, {"F7", SDK_KEY_F7},
              {"1", '1'}, {"2", '2'}, {"3", '3'}, {"4", '4'}, {"5", '5'}, {"6", '6'},
              {"7", '7'}, {"8", '8'}, {"9", '9'}, {"Clear", SDK_KEY_CLEAR}, {"0", '0'},
              {"Back", SDK_KEY_BACKSPACE}, {"Up", SDK_KEY_UP}, {"Down", SDK_KEY_DOWN},
              {"Cancel", SDK_KEY_ESC}, {"", 0}, {"", 0}, {"Enter", SDK_KEY_ENTER}};
  for (int i = 0; i < static_cast<int>(sizeof grid / sizeof grid[0]); ++i) {
    if (!grid[i].code) continue;
    b.push_back({grid[i].label, kPanelX + (i % 3) * (kButtonW + kGap), kScreenY + (i / 3) * (kButtonH + kGap),
                 kButtonW, kButtonH, key(grid[i].code)});
  }
  int y = kScreenY + 7 * (kButtonH + kGap) + 8;
  const int wide = 3 * kButtonW + 2 * kGap;
  for (const auto& [label, track] : testCards()) {
    std::string t = track;
    b.push_back({"Swipe " + label, kPanelX, y, wide, 30, [t] { input::push(input::Event::swipe(t)); }});
    y += 30 + kGap;
  }
  b.push_back({"Bad swipe", kPanelX, y, wide, 30, [] { input::push(input::Event::swipe("", false)); }});
  y += 30 + kGap;
  auto toggle = [](const char* section, const char* key) {
    return [section, key] {
      setDeviceValue(section, key, deviceInt(section, key, 1) ? "0" : "1");
    };
  };
  b.push_back({"Paper", kPanelX, y, (wide - kGap) / 2, 30, toggle("PRINTER", "Paper")});
  b.push_back({"Power", kPanelX + (wide + kGap) / 2, y, (wide - kGap) / 2, 30, toggle("POWER", "ExternalPower")});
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
};

// Never destroyed: the window thread must be stopped before anything it uses goes away, which an
// exit handler registered after those are built guarantees (see start()).
Window& win() {
  static Window* w = new Window;
  return *w;
}

void stopAtExit() { stop(); }

void run() {
  Window& w = win();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    w.opened = -1;
    return;
  }
  SDL_Window* window = SDL_CreateWindow("payterm G3", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWinW, kWinH, 0);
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
  w.opened = 1;
  const std::vector<Button> buttons = makeButtons();
  bool closed = false;
  while (w.running && !closed) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 33)) {
      do {
        if (e.type == SDL_QUIT) closed = true;
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
          if (int code = keyForSdl(e.key.keysym.sym)) input::push(input::Event::key(code));
        }
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
          int x = e.button.x, y = e.button.y;
          int sx = (x - kScreenX) / kScale, sy = (y - kScreenY) / kScale;
          if (x >= kScreenX && y >= kScreenY && sx < display::kWidth && sy < display::kHeight)
            input::push(input::Event::touch(sx, sy));
          for (const Button& b : buttons)
            if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) b.press();
        }
      } while (SDL_PollEvent(&e));
    }
    Frame f;
    const std::vector<uint16_t> screen = display::pixels();
    for (int y = 0; y < display::kHeight * kScale; ++y)
      for (int x = 0; x < display::kWidth * kScale; ++x)
        f.px[(kScreenY + y) * kWinW + kScreenX + x] = argbOf(screen[(y / kScale) * display::kWidth + x / kScale]);
    for (const Button& b : buttons) {
      f.fill(b.x, b.y, b.w, b.h, 0xFF4A4A55);
      f.text(b.label, 16, b.x + b.w / 2, b.y + b.h / 2, 0xFFFFFFFF);
    }
    std::string state = std::string("paper ") + (deviceInt("PRINTER", "Paper", 1) ? "in" : "out") +
                        "   power " + (deviceInt("POWER", "ExternalPower", 1) ? "mains" : "battery");
    f.text(state, 16, kScreenX + display::kWidth * kScale / 2, kWinH - 20, 0xFFC8C8C8);
    SDL_UpdateTexture(texture, nullptr, f.px.data(), kWinW * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  if (closed) {
    // Closing the window switches the terminal off, from a thread that may join this one.
    std::thread([] { haltTerminal(); }).detach();
  }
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

}  // namespace termsdk::window
