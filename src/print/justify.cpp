// The justified line (a label and a value with blanks between them filling the paper), the
// separator and the plain text line.
#include <sdk.h>

#include <cstring>
#include <string>

#include "print/layout.h"
#include "trace/trace.h"

namespace {

// Drops a UTF-8 character left incomplete at the end of a text that was cut.
void trimPartialCharacter(std::string& text) {
  size_t lead = text.size();
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return;
  const unsigned char b = static_cast<unsigned char>(text[lead - 1]);
  const size_t need = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
  if (text.size() - (lead - 1) < need) text.resize(lead - 1);
}

}  // namespace

int PrintJustifyLineFarsi(char* label, size_t labelSize, const char* value, unsigned int font) {
  if (!label || !value || labelSize == 0) {
    TRACE("missing text: label %s, value %s", label ? "given" : "missing", value ? "given" : "missing");
    return -4;
  }
  const size_t labelLength = strnlen(label, labelSize - 1);
  label[labelLength] = '\0';
  // A blank's width is taken from two blanks, as the printer spaces them within a line.
  int blankWidth = sdkMultiGetPntStrDotLen("  ", font) / 2;
  if (blankWidth <= 0) blankWidth = 1;
  const int available = PAPER_WIDTH_DOTS - sdkMultiGetPntStrDotLen(value, font) - sdkMultiGetPntStrDotLen(label, font);
  std::string line(label, labelLength);
  // At least one blank: a pair too wide for the paper is fed on by the printer, and the value
  // must not run into its label.
  const int blanks = available > 0 ? available / blankWidth : 0;
  if (labelLength > 0 && value[0] != '\0') line.append(static_cast<size_t>(blanks > 0 ? blanks : 1), ' ');
  else if (blanks > 0) line.append(static_cast<size_t>(blanks), ' ');
  line += value;
  if (line.size() >= labelSize) {
    TRACE("justified line of %zu bytes cut to %zu", line.size(), labelSize - 1);
    line.resize(labelSize - 1);
    trimPartialCharacter(line);
  }
  std::memcpy(label, line.c_str(), line.size() + 1);
  return 1;
}

int sdkPrintStrJustified(const char* label, const char* value, unsigned int font, int alignment,
                         int offset, int spacing) {
  char line[PRINT_LINE_SIZE] = "";
  if (label) {
    std::string copy(label, strnlen(label, sizeof line - 1));
    trimPartialCharacter(copy);
    std::memcpy(line, copy.c_str(), copy.size() + 1);
  }
  PrintJustifyLineFarsi(line, sizeof line, value, font);
  return sdkPrintStr(line, font, alignment, offset, spacing);
}

int printText(const char* text, unsigned int font, int spacing) {
  return sdkPrintStr(text ? text : "", font, startAlignment(), 0, spacing);
}

int printSeparator(int spacing) {
  int dash = sdkMultiGetPntStrDotLen("-", bodyFont);
  if (dash <= 0) dash = 1;
  std::string line = "-";
  line.append(static_cast<size_t>((PAPER_WIDTH_DOTS - dash) / dash), '-');
  return sdkPrintStr(line.c_str(), bodyFont, startAlignment(), 0, spacing);
}
