// Text helpers for every screen and receipt: Persian digits in right-to-left order, amount
// separators, and the explanation of a response code.
#include "core/messages.h"
#include "core/ui_message_ids.h"

#include <sdk.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int localizeDigits(const char* text, char* out) {
  if (!out) return -1;
  std::string source = text ? text : "";  // text and out may share a buffer
  if (currentLanguage() == LANGUAGE_ENGLISH) {
    std::memcpy(out, source.c_str(), source.size() + 1);
    return 0;
  }
  // A right-to-left row is mirrored whole, so the text goes in reversed, character by character
  // (a UTF-8 sequence stays in one piece; a stray byte counts as a character of its own).
  std::vector<std::string> characters;
  for (size_t i = 0; i < source.size();) {
    size_t n = 1;
    while (i + n < source.size() && (static_cast<unsigned char>(source[i + n]) & 0xC0) == 0x80 &&
           (static_cast<unsigned char>(source[i]) & 0xC0) == 0xC0 && n < 4)
      ++n;
    characters.push_back(source.substr(i, n));
    i += n;
  }
  std::string result;
  for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
    if (it->size() == 1 && (*it)[0] >= '0' && (*it)[0] <= '9') {
      result += '\xDB';
      result += static_cast<char>(0xB0 + ((*it)[0] - '0'));  // U+06F0 + d
    } else {
      result += *it;
    }
  }
  std::memcpy(out, result.c_str(), result.size() + 1);
  return 0;
}

int formatAmountWithSeparators(int64_t value, char* out) {
  if (!out) return -1;
  if (value < 0) value = 0;
  char digits[AMOUNT_TEXT_SIZE];
  std::snprintf(digits, sizeof digits, "%" PRId64, value);
  size_t length = std::strlen(digits), n = 0;
  for (size_t i = 0; i < length; ++i) {
    if (i > 0 && (length - i) % 3 == 0) out[n++] = ',';
    out[n++] = digits[i];
  }
  out[n] = '\0';
  return 0;
}

int getResponseCodeDescription(int code, char* out) {
  if (!out) return -1;
  if (code >= 0 && code < RC_MESSAGE_COUNT) {
    getRcMessage(code, out);
  } else if (code < 0) {
    // No link or another local failure; the terminal not set up.
    getUiMessage(code == -1000 ? UI_MSG_TERMINAL_NOT_SET_UP : UI_MSG_CONNECTION_ERROR, out);
  }
  // A code of 100 or more keeps the caller's text; it is appended to only as far as room allows.
  char amount[AMOUNT_TEXT_SIZE], localized[2 * AMOUNT_TEXT_SIZE + 1];
  formatAmountWithSeparators(code, amount);
  localizeDigits(amount, localized);
  size_t used = strnlen(out, MESSAGE_DESCRIPTION_SIZE - 1);
  out[used] = '\0';
  std::snprintf(out + used, MESSAGE_DESCRIPTION_SIZE - used, "-%s", localized);
  return 0;
}
