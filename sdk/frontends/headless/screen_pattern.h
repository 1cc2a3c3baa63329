// The pattern of the control socket's "wait": a POSIX extended regular expression (as grep -E
// reads it; \d and \D are taken as [0-9] and [^0-9]). The matcher must answer in bounded time
// whatever a client sends, so patterns that would make it blow up are refused when compiled:
// back-references, over-long patterns and repeat counts whose product grows the automaton.
#ifndef TERMSDK_FRONTENDS_SCREEN_PATTERN_H
#define TERMSDK_FRONTENDS_SCREEN_PATTERN_H

#include <regex.h>

#include <string>

namespace termsdk::control {

class ScreenPattern {
 public:
  static constexpr size_t kMaxLength = 200;
  static constexpr long kMaxRepeatProduct = 100;

  ScreenPattern() = default;
  ScreenPattern(const ScreenPattern&) = delete;
  ScreenPattern& operator=(const ScreenPattern&) = delete;
  ~ScreenPattern();

  // false with a one-line reason when the pattern is refused or does not compile.
  bool compile(const std::string& pattern, std::string* error);
  // Whether the pattern occurs anywhere in text.
  bool search(const std::string& text) const;

 private:
  regex_t compiled_{};
  bool ready_ = false;
};

}  // namespace termsdk::control

#endif
