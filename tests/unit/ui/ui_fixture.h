// A terminal with the real message file, a fresh screen and an empty input queue, for driving the
// screens, dialogs and menus key by key.
#ifndef PAYTERM_TEST_UI_FIXTURE_H
#define PAYTERM_TEST_UI_FIXTURE_H

#include <gtest/gtest.h>

#include <sdk.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/messages.h"
#include "core/settings.h"
#include "display/screen.h"
#include "input/events.h"
#include "terminal_root.h"

namespace uitest {

namespace in = termsdk::input;

// Keys by letter: E Enter, C Cancel, B Backspace, U Up, D Down, F F1; anything else its own code.
inline std::vector<in::Event> keys(const std::string& k) {
  std::vector<in::Event> out;
  for (char c : k) {
    int code = c == 'E' ? SDK_KEY_ENTER : c == 'C' ? SDK_KEY_ESC : c == 'B' ? SDK_KEY_BACKSPACE
             : c == 'U' ? SDK_KEY_UP : c == 'D' ? SDK_KEY_DOWN : c == 'F' ? SDK_KEY_F1 : c;
    out.push_back(in::Event::key(code));
  }
  return out;
}

inline std::string message(int number) {
  char text[MESSAGE_TEXT_SIZE];
  getUiMessage(number, text);
  return text;
}

// The last text written on a row (label side first when a row holds two).
inline std::vector<std::string> rowTexts(int row) {
  std::vector<std::string> out;
  for (const auto& item : termsdk::display::model().items)
    if (item.row == row) out.push_back(item.text);
  return out;
}

inline std::string rowText(int row) {
  auto texts = rowTexts(row);
  return texts.empty() ? std::string() : texts.back();
}

// Keys pushed live, each after a gap of real time (the tests run 100 times faster than the
// terminal, so 100 ms is 10 s of terminal time).
class LiveKeys {
 public:
  LiveKeys(std::vector<int> codes, int gapRealMs)
      : thread_([codes, gapRealMs] {
          for (int code : codes) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gapRealMs));
            in::push(in::Event::key(code));
          }
        }) {}
  ~LiveKeys() { thread_.join(); }

 private:
  std::thread thread_;
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    setting = Setting{};
    setting.Language = LANGUAGE_PERSIAN;
    readUiMsgFile();
    in::clearAll();
    termsdk::display::reset();
  }
  void TearDown() override {
    in::clearAll();
    setting.Language = LANGUAGE_PERSIAN;
  }
};

}  // namespace uitest

#endif
