// The line editor behind sdkKbGetScanfEx, apart from keys and screen so its rules can be tested
// key by key: which keys each mode admits, the length bounds, masking, and multi-tap letters.
#ifndef TERMSDK_INPUT_LINE_EDITOR_H
#define TERMSDK_INPUT_LINE_EDITOR_H

#include <cstdint>
#include <string>

namespace termsdk::input {

class LineEditor {
 public:
  enum class Outcome { Editing, Confirmed, Cancelled };
  // Two presses of one key closer than this step through its letters instead of adding one.
  static constexpr int64_t kMultiTapMs = 1000;

  LineEditor(int minLength, int maxLength, unsigned int mode, unsigned int displayMode,
             const std::string& start);

  // Applies one key pressed at terminal time nowMs.
  Outcome key(int code, int64_t nowMs);

  const std::string& text() const { return text_; }
  // The text as the display shows it: one '*' per character in the password modes.
  std::string shown() const;
  bool masked() const { return masked_; }
  // Takes over a text the display callback rewrote (e.g. without leading zeros). Ignored when
  // masked, longer than the current text, or holding characters the mode does not admit.
  void adopt(const std::string& rewritten);

 private:
  bool admits(char c) const;

  int minLength_;
  int maxLength_;
  bool letters_;
  bool masked_;
  std::string text_;
  int lastKey_ = 0;
  int64_t lastKeyMs_ = 0;
  int tapIndex_ = 0;
};

// For a front-end that types text: the key that gives c in a letter editor and the number of
// presses it takes (0 when no key gives c).
int tapsFor(char c, int* key);

// The line editor the application has open now, as a front-end sees it.
struct EditorInFront {
  bool open = false;
  bool letters = false;   // letters and signs by repeated presses, or digits only
  int room = 0;           // characters it still takes
};
EditorInFront editorInFront();
void setEditorInFront(const EditorInFront& editor);

}  // namespace termsdk::input

#endif
