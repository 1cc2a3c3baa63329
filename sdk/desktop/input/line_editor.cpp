/*
 * Turns key presses into an edited line of text under a minimum and a maximum length. Each press
 * goes through key(), which compares it with the previous key and that key's time. In letter mode
 * this decides whether to append the first character of the key's keypad set or to cycle the last
 * character through that set. adopt lets a display rewrite shorten the text, and tapsFor maps a
 * character back to its key and press count. The editor-in-front snapshot is a mutex-guarded
 * global that one side sets and a front-end reads.
 */
#include "input/line_editor.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <sdk/keyboard.h>

namespace termsdk::input {
namespace {

// Letters reached by pressing a digit key again and again, as on a phone keypad.
const char* lettersOf(int key) {
  // Each set lists what successive presses give, in order: '2' gives 'a', then 'b', 'c', '2', 'A'.
  // A non-digit gets nullptr, so every caller passes only '0' to '9'.
  switch (key) {
    case '0': return " 0";
    case '1': return ".,-_@/:1";
    case '2': return "abc2ABC";
    case '3': return "def3DEF";
    case '4': return "ghi4GHI";
    case '5': return "jkl5JKL";
    case '6': return "mno6MNO";
    case '7': return "pqrs7PQRS";
    case '8': return "tuv8TUV";
    case '9': return "wxyz9WXYZ";
    default: return nullptr;
  }
}

}  // namespace

// Negative bounds clamp to 0. Letters are on when mode has the letter or the name bit, masking is
// on when either mode word has the password bit, and the start text is cut to maxLength_.
LineEditor::LineEditor(int minLength, int maxLength, unsigned int mode, unsigned int displayMode,
                       const std::string& start)
    : minLength_(std::max(0, minLength)),
      maxLength_(std::max(0, maxLength)),
      letters_((mode & (SDK_MMI_LETTER | SDK_MMI_NAME)) != 0),
      masked_(((mode | displayMode) & SDK_MMI_PWD) != 0),
      text_(start.substr(0, static_cast<size_t>(maxLength_))) {}

bool LineEditor::admits(char c) const {
  // In letter mode any character from some keypad set passes, e.g. ' ' from '0' or '@' from '1'.
  if (c >= '0' && c <= '9') return true;
  if (!letters_) return false;
  for (int k = '0'; k <= '9'; ++k)
    if (std::strchr(lettersOf(k), c)) return true;
  return false;
}

LineEditor::Outcome LineEditor::key(int code, int64_t nowMs) {
  // The gap test is strict: '2' at 5000 ms and again at 5600 ms is a repeat, but not at 6000 ms.
  const bool repeat = code == lastKey_ && nowMs - lastKeyMs_ < kMultiTapMs;
  lastKey_ = code;
  lastKeyMs_ = nowMs;
  switch (code) {
    case SDK_KEY_ENTER:
      // A refused Enter (text shorter than minLength_) also ends the tap run, so the next digit
      // starts a new character.
      lastKey_ = 0;
      return static_cast<int>(text_.size()) >= minLength_ ? Outcome::Confirmed : Outcome::Editing;
    case SDK_KEY_ESC:
      return Outcome::Cancelled;
    case SDK_KEY_BACKSPACE:
    case SDK_KEY_CLEAR:
      if (!text_.empty()) text_.pop_back();
      lastKey_ = 0;
      return Outcome::Editing;
    default:
      break;
  }
  // Any other key ends the tap run without changing the text.
  if (code < '0' || code > '9') {
    lastKey_ = 0;
    return Outcome::Editing;
  }
  if (!letters_) {
    if (static_cast<int>(text_.size()) < maxLength_) text_.push_back(static_cast<char>(code));
    return Outcome::Editing;
  }
  const char* set = lettersOf(code);
  // The set wraps by modulo: for '7' (nine characters) the tenth quick press is back at 'p'.
  if (repeat && !text_.empty()) {
    tapIndex_ = (tapIndex_ + 1) % static_cast<int>(std::strlen(set));
    text_.back() = set[tapIndex_];
  } else if (static_cast<int>(text_.size()) < maxLength_) {
    tapIndex_ = 0;
    text_.push_back(set[0]);
  } else {
    lastKey_ = 0;  // full: the next press of this key must not change the last letter
  }
  return Outcome::Editing;
}

std::string LineEditor::shown() const { return masked_ ? std::string(text_.size(), '*') : text_; }

// The first key whose set holds c wins, and presses are its position plus one: 'B' gives key '2'
// and 6 presses. The c != '\0' test is needed because strchr finds the terminator for '\0'.
int tapsFor(char c, int* key) {
  for (int k = '0'; k <= '9'; ++k) {
    const char* at = std::strchr(lettersOf(k), c);
    if (c != '\0' && at) {
      *key = k;
      return static_cast<int>(at - lettersOf(k)) + 1;
    }
  }
  return 0;
}

namespace {
std::mutex g_frontLock;
EditorInFront g_front;
}  // namespace

EditorInFront editorInFront() {
  std::lock_guard<std::mutex> g(g_frontLock);
  return g_front;
}

void setEditorInFront(const EditorInFront& editor) {
  std::lock_guard<std::mutex> g(g_frontLock);
  g_front = editor;
}

void LineEditor::adopt(const std::string& rewritten) {
  // Only a different text that is no longer than the current one is taken. Clearing lastKey_ makes
  // the next press of the same key append instead of cycling the rewritten last character.
  if (masked_ || rewritten.size() > text_.size() || rewritten == text_) return;
  for (char c : rewritten)
    if (!admits(c)) return;
  text_ = rewritten;
  lastKey_ = 0;
}

}  // namespace termsdk::input
