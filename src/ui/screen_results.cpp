// The detail rows of the result screens: the justified row itself, the coloured label-value band,
// and one routine per line of a transaction's result, each read from currentTransaction.
#include <sdk.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/ui_message_ids.h"
#include "calendar/calendar.h"
#include "record/config_record.h"
#include "record/transaction_record.h"
#include "ui/issuers.h"
#include "ui/screen.h"


namespace {

std::string message(int number) {
  char text[MESSAGE_TEXT_SIZE];
  getUiMessage(number, text);
  return text;
}

// Persian digits in their right-to-left order in Persian, the text itself in English.
std::string localized(const std::string& text) {
  std::string out(2 * text.size() + 1, '\0');
  localizeDigits(text.c_str(), &out[0]);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// A 12-digit amount field shown as 2,750,000 (Persian digits in Persian) and the currency word.
std::string amountText(const char* digits) {
  char grouped[AMOUNT_TEXT_SIZE];
  formatAmountWithSeparators(std::strtoll(digits, nullptr, 10), grouped);
  return localized(grouped) + " " + message(UI_MSG_RIAL);
}

int resultRow(const std::string& label, const std::string& value, int row, unsigned int colour, int wait) {
  return showMessageJustifiedNegativeEx(label.c_str(), value.c_str(), row, colour, wait);
}

bool isHighlight(unsigned int colour) { return colour == COLOR_TITLE_BAR || colour == COLOR_HIGHLIGHT; }

}  // namespace

int showMessageJustifiedNegativeEx(const char* label, const char* value, int row, unsigned int colour, int wait) {
  if (isHighlight(colour)) {
    sdkDispSetRectColor(0, row * screenRowHeight, screenWidth, row * screenRowHeight + screenRowHeight - 2, colour);
    sdkDispSetFontColor(sdkSysGetColorValue(7));
    sdkDispSetBackColor(sdkSysGetColorValue(7));
  } else {
    sdkDispClearRow(row);
    sdkDispSetFontColor(sdkSysGetColorValue(0));
  }
  sdkDispFillRowRam(row, label ? label : "", SDK_DISP_LABEL);
  sdkDispFillRowRam(row, value ? value : "", SDK_DISP_VALUE);
  // The next plain row must not inherit the white text.
  sdkDispSetFontColor(sdkSysGetColorValue(0));
  sdkDispBrushScreen();
  return wait > 0 ? waitForKey(wait) : 2;
}

int showColouredLabelValueRow(int labelMessage, int valueMessage, int row, unsigned int colour, int wait) {
  sdkDispSetRectColor(0, 34 * row, screenWidth, 34 * row + 32, colour);
  sdkDispFillRowRam(row, message(labelMessage).c_str(), SDK_DISP_LABEL);
  sdkDispFillRowRam(row, message(valueMessage).c_str(), SDK_DISP_VALUE);
  sdkDispBrushScreen();
  return wait > 0 ? waitForKey(wait) : 2;
}

int showSucceedResultNprice(int row, unsigned int colour, int wait) {
  return resultRow(message(UI_MSG_AMOUNT), amountText(currentTransaction.Price), row, colour, wait);
}

int showAvailableAmount(int row, unsigned int colour, int wait) {
  return resultRow(message(UI_MSG_AVAILABLE_BALANCE), amountText(currentTransaction.BalanceAvailable), row, colour, wait);
}

int showPhoneNumberResult(int row, unsigned int colour, int wait) {
  return resultRow(message(UI_MSG_MOBILE_NUMBER), localized(currentTransaction.CellphonNumber), row, colour, wait);
}

int showVoucherSerialResult(int row, unsigned int colour, int wait) {
  return resultRow(message(UI_MSG_VOUCHER_SERIAL), localized(currentTransaction.BillId), row, colour, wait);
}

int showBillResult(int row, unsigned int colour, int wait) {
  std::string ids = std::string(currentTransaction.BillId) + "/" + currentTransaction.PaymentId;
  return resultRow(currentTransaction.companyName, localized(ids), row, colour, wait);
}

int showPurchaseIdResult(int row, unsigned int colour, int wait) {
  if (currentTransaction.PurchaseId[0] == '\0') return 2;
  return resultRow(message(UI_MSG_PAYMENT_ID), localized(currentTransaction.PurchaseId), row, colour, wait);
}

int showReferenceResult(int row, unsigned int colour, int wait) {
  const std::string trace = currentTransaction.Trace, rrn = currentTransaction.RRN;
  if (trace.empty() && rrn.empty()) return 2;  // a balance answer carries neither: no row
  // A number the answer did not carry leaves its label and its dash out.
  if (trace.empty() || rrn.empty())
    return resultRow(message(trace.empty() ? UI_MSG_REFERENCE_NO : UI_MSG_TRACE_NO), localized(trace + rrn), row,
                     colour, wait);
  return resultRow(message(UI_MSG_TRACE_NO) + "-" + message(UI_MSG_REFERENCE_NO), localized(trace + "-" + rrn), row,
                   colour, wait);
}

int showCardResult(int row, unsigned int colour, int wait) {
  int bank = issuerBankMessage(currentTransaction.PAN);
  std::string label = message(UI_MSG_CARD) + " " + (bank >= 0 ? message(bank) : std::string());
  return resultRow(label, localized(maskPan(currentTransaction.PAN)), row, colour, wait);
}

int showTerminalTimeResult(int row, unsigned int colour, int wait) {
  const char* terminal = config.TerminalNo[0] ? config.TerminalNo : "00000000";
  // The number sits inside the label, so it needs the same digit treatment as a value.
  std::string label = message(UI_MSG_TERMINAL) + ": " + localized(terminal);
  char when[CALENDAR_TEXT_SIZE];
  transactionDateNtime(currentTransaction.Date, currentTransaction.Time, when);
  return resultRow(label, localized(when), row, colour, wait);
}
