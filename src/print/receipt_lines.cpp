/*
 * Builds the lines that the receipts and the reversal notice share. Each line is a label and a
 * value, justified at the reading side of the current language with the common spacing. Values
 * come from the transaction, config and setting records through whole and part, so a field is
 * never read past its size, and digits pass through localized before printing.
 */
#include "print/receipt_lines.h"

#include <sdk.h>

#include "core/messages.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "core/version.h"
#include "print/layout.h"
#include "print/print_text.h"
#include "record/config_record.h"
#include "record/transaction_record.h"
#include "ui/issuers.h"

namespace receipt {
namespace {

using printtext::localized;
using printtext::ui;
using printtext::whole;

// An empty identity number prints as zeros of its width.
std::string orZeros(const std::string& value, size_t width) { return value.empty() ? std::string(width, '0') : value; }

void printJustified(const std::string& label, const std::string& value, unsigned int font) {
  sdkPrintStrJustified(label.c_str(), value.c_str(), font, startAlignment(), 0, printSpacing);
}

}  // namespace

std::string maskedCard(const TransactionRecord& t) {
  // Example: PAN 6037991234567890 gives 603799***7890, so characters 7 to 12 never print. A
  // shorter PAN yields fewer characters after the mask.
  return printtext::part(t.PAN, 0, 6) + "***" + printtext::part(t.PAN, 12, 4);
}

std::string maskedPhone(const TransactionRecord& t) {
  return printtext::part(t.CellphonNumber, 0, 4) + "***" + printtext::part(t.CellphonNumber, 7, 4);
}

namespace {

// Two numbers under a label of two names ("Merchant-Terminal"). Persian keeps the order that its
// mirrored line has always printed; in English the values follow their labels.
std::string pairValue(const std::string& labelFirst, const std::string& labelSecond) {
  if (currentLanguage() == LANGUAGE_ENGLISH) return labelFirst + "-" + labelSecond;
  // Example: merchant 12345678 and terminal 87654321 give 87654321-12345678 in localised digits in
  // Persian, and 12345678-87654321 unchanged in English.
  return localized(labelSecond) + "-" + localized(labelFirst);
}

}  // namespace

void printTerminalMerchantLine() {
  printJustified(ui(UI_MSG_MERCHANT) + "-" + ui(UI_MSG_TERMINAL),
                 pairValue(orZeros(whole(config.MerchantNo), 8), orZeros(whole(config.TerminalNo), 8)), bodyFont);
}

void printCardLine(const TransactionRecord& t) {
  std::string cardLabel = ui(UI_MSG_CARD);
  // A negative result means no bank message, and the label stays the bare card word.
  const int bank = issuerBankMessage(whole(t.PAN).c_str());
  if (bank >= 0) cardLabel += " " + ui(bank);
  printJustified(cardLabel, localized(maskedCard(t)), bodyFont);
}

void printReferenceLine(const TransactionRecord& t) {
  // Without a STAN the trace label prints with an empty value, and no reference number appears.
  if (whole(t.StanNo).empty()) {
    printJustified(ui(UI_MSG_TRACE_NO), "", bodyFont);
    return;
  }
  // A missing RRN prints as twelve zeros.
  const std::string rrn = whole(t.RRN).empty() ? std::string(12, '0') : whole(t.RRN);
  printJustified(ui(UI_MSG_TRACE_NO) + "-" + ui(UI_MSG_REFERENCE_NO), pairValue(whole(t.StanNo), rrn), bodyFont);
}

void printIdentityLines(const TransactionRecord& t) {
  printDateTimeEx(whole(t.DateTime).c_str());
  printTerminalMerchantLine();
  printCardLine(t);
}

void printSerialLine() {
  printJustified(localized(whole(setting.SerialNo)), localized(appVersionId), bodyFont);
}

}  // namespace receipt
