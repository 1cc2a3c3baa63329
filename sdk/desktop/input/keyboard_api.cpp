// The keypad family: key waits and the line editor, on the emulated input queue.
#include <sdk/display.h>
#include <sdk/keyboard.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/terminal.h"
#include "display/screen.h"
#include "input/events.h"
#include "input/line_editor.h"

namespace in = termsdk::input;

extern "C" {

// Flushed keys count as consumed but not taken, so a front-end following one of them sees Dropped.
int sdkKbKeyFlush(void) {
  in::flushKeys();
  return SDK_OK;
}

// Keys below 31 whose bit is missing from mask are discarded, not left queued.
int sdkKbWaitKey(unsigned int mask, int timeoutMs) { return in::waitKey(mask, timeoutMs); }

int sdkKbGetScanfEx(int timeoutMs, unsigned char* buffer, int minLength, int maxLength,
                    unsigned int mode, int row, SdkScanfDisplay display, void* context,
                    unsigned int mode2) {
  // The 250 limit keeps the text's length within the single length byte at buffer[0].
  if (!buffer || minLength < 0 || maxLength <= 0 || maxLength > 250 || minLength > maxLength)
    return SDK_PARA_ERR;
  // buffer[0] holds the starting text's length, capped at maxLength and cut at the first NUL. For
  // example, buffer[0]=5 with maxLength 3 starts from the first 3 bytes.
  const size_t startLength = std::min<size_t>(buffer[0], static_cast<size_t>(maxLength));
  std::string start(reinterpret_cast<const char*>(buffer + 1), startLength);
  start = start.substr(0, start.find('\0'));
  in::LineEditor editor(minLength, maxLength, mode, mode2, start);

  // The callback gets room to rewrite the text in place, even into longer characters.
  std::vector<char> shown(static_cast<size_t>(maxLength) * 4 + 64);
  auto show = [&] {
    std::string text = editor.shown();
    std::memset(shown.data(), 0, shown.size());
    std::memcpy(shown.data(), text.data(), text.size());
    if (display) {
      display(shown.data(), row, context);
      // Forces termination, so adopt reads within the vector even when the callback filled all of
      // it.
      shown.back() = '\0';
      editor.adopt(std::string(shown.data()));
    } else {
      termsdk::display::clearRow(row);
      termsdk::display::writeRow(row, text, SDK_DISP_CENTER);
    }
    termsdk::display::brush();
  };

  const bool letters = (mode & (SDK_MMI_LETTER | SDK_MMI_NAME)) != 0;
  auto publish = [&](bool open) {
    // The third field is the room left: with maxLength 8 and 3 characters entered it is 5.
    in::setEditorInFront({open, letters, maxLength - static_cast<int>(editor.text().size())});
  };
  // The destructor clears the published editor on every return path, including timeout and cancel.
  struct Closed {
    ~Closed() { in::setEditorInFront({}); }
  } closed;

  show();
  publish(true);
  while (true) {
    int64_t pressedMs = 0;
    // A timeout of 0 only looks, so with no key queued this returns SDK_TIME_OUT at once.
    int key = in::waitKeyPressed(SDK_KEY_ALL_MASK, timeoutMs, &pressedMs);
    if (key == 0) return SDK_TIME_OUT;
    auto outcome = editor.key(key, pressedMs);
    publish(true);
    if (outcome == in::LineEditor::Outcome::Cancelled) return SDK_ESC;
    if (outcome == in::LineEditor::Outcome::Confirmed) {
      const std::string& text = editor.text();
      // The result goes back as length byte, text and NUL, so the caller's buffer must hold the
      // text's length plus 2 bytes.
      buffer[0] = static_cast<unsigned char>(text.size());
      std::memcpy(buffer + 1, text.data(), text.size());
      buffer[1 + text.size()] = '\0';
      return SDK_OK;
    }
    show();
  }
}

}  // extern "C"
