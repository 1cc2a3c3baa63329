/*
 * Wraps the C-style message, digit and amount helpers so print code can use std::string. It also
 * reads fixed-size char fields without running past their size when no terminator is present. Each
 * wrapper fills a local buffer and returns it as a string.
 */
#include "print/print_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/messages.h"

namespace printtext {

std::string ui(int number) {
  char text[MESSAGE_TEXT_SIZE] = "";
  getUiMessage(number, text);
  return text;
}

std::string localized(const std::string& text) {
  // The output buffer is zero-filled and holds twice the input plus a terminator.
  std::vector<char> out(2 * text.size() + 1, '\0');
  localizeDigits(text.c_str(), out.data());
  return out.data();
}

std::string amount(int64_t value) {
  char text[AMOUNT_TEXT_SIZE] = "";
  formatAmountWithSeparators(value, text);
  return text;
}

std::string part(const char* field, size_t fieldSize, size_t from, size_t width) {
  if (!field) return "";
  size_t length = strnlen(field, fieldSize);
  if (from >= length) return "";
  // Example: "6037991234567890" from 12 with width 4 gives "7890", and from 20 gives "".
  return std::string(field + from, std::min(width, length - from));
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

bool holdsArabicScript(const std::string& text) {
  // U+0600 to U+06FF: the lead bytes 0xD8 to 0xDB.
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0xD8 && b <= 0xDB) return true;
  }
  return false;
}

}  // namespace printtext
