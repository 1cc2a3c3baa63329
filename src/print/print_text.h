// Text helpers of the print subsystem's own files: messages and localised digits as strings.
#ifndef PAYTERM_PRINT_PRINT_TEXT_H
#define PAYTERM_PRINT_PRINT_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace printtext {

// The UI message in the current language.
std::string ui(int number);
// localizeDigits of a text.
std::string localized(const std::string& text);
// formatAmountWithSeparators of a value.
std::string amount(int64_t value);
// At most width characters of a fixed-size field from position `from` (0-based), never past its
// terminator or its size.
std::string part(const char* field, size_t fieldSize, size_t from, size_t width);
template <size_t N>
std::string part(const char (&field)[N], size_t from, size_t width) {
  return part(field, N, from, width);
}
template <size_t N>
std::string whole(const char (&field)[N]) {
  return part(field, N, 0, N);
}
// True when the text is empty or holds only blanks.
bool blank(const std::string& text);
// True when the text holds an Arabic-script character (Persian letters or digits): the printer
// then lays its line out right to left as a whole.
bool holdsArabicScript(const std::string& text);

}  // namespace printtext

#endif
