// Labelled lines of numbers: counts and sums, amounts with the currency word, the response code.
#include <sdk.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/messages.h"
#include "core/ui_message_ids.h"
#include "print/layout.h"
#include "print/print_text.h"

namespace {


// The value of a digit text, leading zeros and anything after the digits ignored; 0 for no digits,
// and the largest value for more digits than a 64-bit number holds.
int64_t amountValue(const char* text) {
  if (!text) return 0;
  errno = 0;
  long long value = std::strtoll(text, nullptr, 10);
  return errno == ERANGE && value > 0 ? INT64_MAX : static_cast<int64_t>(value);
}

}  // namespace

int printNumbers(int labelMessage, int64_t amount) {
  return sdkPrintStrJustified(printtext::ui(labelMessage).c_str(),
                              printtext::localized(printtext::amount(amount)).c_str(), bodyFont,
                              startAlignment(), 0, 0);
}

int printAmountLine(int labelMessage, const char* amountText, unsigned int font, int spacing) {
  // A blank before the currency word on every amount line, the large one included: without it the
  // number runs into the word ("4,760,000Rial").
  const std::string value = printtext::localized(printtext::amount(amountValue(amountText))) + " " + printtext::ui(UI_MSG_RIAL);
  return sdkPrintStrJustified(printtext::ui(labelMessage).c_str(), value.c_str(), font, startAlignment(), 0,
                              spacing);
}

int printLabelledLine(int labelMessage, const char* value) {
  return sdkPrintStrJustified(printtext::ui(labelMessage).c_str(),
                              printtext::localized(value ? value : "").c_str(), bodyFont, startAlignment(), 0,
                              printSpacing);
}

int printNoResponseCodeLine(int spacing) {
  return sdkPrintStrJustified(printtext::ui(UI_MSG_TRANSACTION_UNSUCCESSFUL).c_str(), "", titleFont, startAlignment(), 0,
                              spacing);
}

int printResponseCodeLine(int code, int spacing) {
  if (code >= 100) return 0;
  char text[MESSAGE_TEXT_SIZE] = "";
  getRcMessage(code, text);
  std::string label = text;
  if (printtext::blank(label)) label = printtext::ui(UI_MSG_TRANSACTION_UNSUCCESSFUL);
  return sdkPrintStrJustified(label.c_str(), printtext::localized(printtext::amount(code)).c_str(), titleFont,
                              startAlignment(), 0, spacing);
}
