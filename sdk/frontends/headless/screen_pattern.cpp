// glibc's matcher simulates the automaton over sets of states instead of backtracking, so a
// pattern such as (.*)*X costs time in proportion to the text; only back-references (which it
// must backtrack for) and huge expanded repeats escape that bound, and those are refused here.
#include "headless/screen_pattern.h"

#include <cctype>

namespace termsdk::control {
namespace {

constexpr long kPlusCopies = 2;

// The end of the bracket expression that starts at open ('['), or npos when it is not closed.
size_t bracketEnd(const std::string& p, size_t open) {
  size_t j = open + 1;
  if (j < p.size() && p[j] == '^') ++j;
  if (j < p.size() && p[j] == ']') ++j;   // a leading ']' is a member
  while (j < p.size() && p[j] != ']') {
    if (p[j] == '[' && j + 1 < p.size() && (p[j + 1] == ':' || p[j + 1] == '=' || p[j + 1] == '.')) {
      size_t close = p.find(std::string(1, p[j + 1]) + "]", j + 2);
      if (close == std::string::npos) return std::string::npos;
      j = close + 2;
    } else {
      ++j;
    }
  }
  return j < p.size() ? j : std::string::npos;
}

// Reads "{m}", "{m,}", "{,n}" or "{m,n}" at open; false when it is not an interval (the
// compiler then decides what the brace is). *count is the most copies it makes.
bool readInterval(const std::string& p, size_t open, size_t* end, long* count) {
  size_t j = open + 1;
  auto number = [&](long* out) {
    size_t from = j;
    long v = 0;
    while (j < p.size() && std::isdigit(static_cast<unsigned char>(p[j])) && j - from < 6) v = v * 10 + (p[j++] - '0');
    *out = v;
    return j > from;
  };
  long low = 0, high = 0;
  bool haveLow = number(&low);
  bool comma = j < p.size() && p[j] == ',';
  bool haveHigh = false;
  if (comma) {
    ++j;
    haveHigh = number(&high);
  }
  if (j >= p.size() || p[j] != '}' || (!haveLow && !haveHigh)) return false;
  *end = j;
  *count = haveHigh ? high : (comma ? low + 1 : low);
  return true;
}

// The pattern as handed to regcomp, or false with the reason it is refused.
bool rewrite(const std::string& p, std::string* out, std::string* error) {
  if (p.size() > ScreenPattern::kMaxLength) {
    *error = "pattern longer than " + std::to_string(ScreenPattern::kMaxLength) + " characters";
    return false;
  }
  long product = 1, count = 0;
  // What the token before this one was: a repeat operator, or the end of a group.
  bool afterRepeat = false, afterGroup = false;
  auto stacked = [&]() {
    *error = "stacked repeat operators (such as a?? or a+*) are not supported";
    return false;
  };
  for (size_t i = 0; i < p.size();) {
    char c = p[i];
    bool repeatBefore = afterRepeat, groupBefore = afterGroup;
    afterRepeat = afterGroup = false;
    if (c == '\\') {
      if (i + 1 >= p.size()) {
        *error = "pattern ends with a backslash";
        return false;
      }
      char d = p[i + 1];
      if (d >= '1' && d <= '9') {
        *error = "back-references (\\1 to \\9) are not supported";
        return false;
      }
      *out += d == 'd' ? "[0-9]" : d == 'D' ? "[^0-9]" : p.substr(i, 2);
      i += 2;
    } else if (c == '[') {
      size_t close = bracketEnd(p, i);
      if (close == std::string::npos) {   // unbalanced: let the compiler say so
        *out += p.substr(i);
        break;
      }
      *out += p.substr(i, close - i + 1);
      i = close + 1;
    } else if (size_t end = 0; c == '{' && readInterval(p, i, &end, &count)) {
      if (repeatBefore) return stacked();
      afterRepeat = true;
      product *= count < 1 ? 1 : count;
      if (product > ScreenPattern::kMaxRepeatProduct) {
        *error = "repeat counts multiply beyond " + std::to_string(ScreenPattern::kMaxRepeatProduct);
        return false;
      }
      *out += p.substr(i, end - i + 1);
      i = end + 1;
    } else {
      // The compiler writes x+ as xx*: stacked or nested, each + doubles what it repeats. A ? or *
      // on a group nests the group's paths one level deeper, and the compiler's closure over
      // those nested paths grows steeply once the whole is copied: it counts as a copy too. On a
      // single character it costs nothing. Stacked operators (a??, a+*) are undefined in POSIX
      // patterns, and a stack of ? under a few + took the compiler tens of seconds.
      bool repeat = c == '+' || c == '*' || c == '?';
      if (repeat && repeatBefore) return stacked();
      afterRepeat = repeat;
      afterGroup = c == ')';
      if (c == '+' || (repeat && groupBefore)) product *= kPlusCopies;
      if (product > ScreenPattern::kMaxRepeatProduct) {
        *error = "repeat counts multiply beyond " + std::to_string(ScreenPattern::kMaxRepeatProduct);
        return false;
      }
      *out += c;
      ++i;
    }
  }
  return true;
}

}  // namespace

ScreenPattern::~ScreenPattern() {
  if (ready_) regfree(&compiled_);
}

bool ScreenPattern::compile(const std::string& pattern, std::string* error) {
  if (ready_) {
    regfree(&compiled_);
    ready_ = false;
  }
  std::string posix;
  if (!rewrite(pattern, &posix, error)) return false;
  int rc = regcomp(&compiled_, posix.c_str(), REG_EXTENDED | REG_NOSUB);
  if (rc != 0) {
    char why[128];
    regerror(rc, &compiled_, why, sizeof why);
    *error = why;
    return false;
  }
  ready_ = true;
  return true;
}

bool ScreenPattern::search(const std::string& text) const {
  return ready_ && regexec(&compiled_, text.c_str(), 0, nullptr, 0) == 0;
}

}  // namespace termsdk::control
