// The reversal notice: printed when a transaction was left without a usable answer, so the
// cardholder knows any amount taken will come back.
#include <sdk.h>

#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/ui_message_ids.h"
#include "print/layout.h"
#include "print/print.h"
#include "print/print_text.h"
#include "print/receipt_lines.h"
#include "record/transaction_record.h"
#include "trace/trace.h"

namespace {

// Pairs a processing code with the step number printTicketType's reversal header (kind 8) turns
// into the service name.
struct KindRow {
  const char* processCode;
  int kind;
};

const KindRow kReverseKinds[] = {
    {PROCESS_CODE_PURCHASE, 1}, {PROCESS_CODE_BILL_PAYMENT, 4}, {PROCESS_CODE_VOUCHER, 5}, {PROCESS_CODE_TOPUP, 6}};

// The kind whose notice prints messages 138 and 139, plus 214 in Persian, instead of 140, 141 and
// 215.
constexpr int kTopupKind = 6;

}  // namespace

// Compares at most 7 characters, the six digits and the terminator, so a longer code does not
// match; a null or unknown code gives 0, which leaves the header's service name empty.
int reverseTicketKind(const char* processCode) {
  if (!processCode) return 0;
  for (const KindRow& row : kReverseKinds)
    if (std::strncmp(processCode, row.processCode, 7) == 0) return row.kind;
  return 0;
}

int printReverseTicket(const TransactionRecord* transaction) {
  if (!transaction) return -1;
  return printReverseTicketOfKind(transaction, reverseTicketKind(printtext::whole(transaction->ProcessCode).c_str()));
}

int printReverseTicketOfKind(const TransactionRecord* transaction, int kind) {
  if (!transaction) return -1;
  // Returns -1 before anything is printed when the printer is not ready.
  if (isPrinterOk() != 0) return -1;
  TRACE("reversal notice, kind %d", kind);
  const TransactionRecord& t = *transaction;
  printTicketType(8, "", kind, 0);
  receipt::printIdentityLines(t);
  sdkPrintStrJustified(printtext::ui(UI_MSG_TRACE_NO).c_str(), printtext::localized(printtext::whole(t.StanNo)).c_str(),
                       bodyFont, startAlignment(), 0, printSpacing);
  printText(printtext::ui(UI_MSG_TRANSACTION_UNSUCCESSFUL).c_str(), titleFont, printSpacing);
  const bool persian = currentLanguage() != LANGUAGE_ENGLISH;
  // -1 marks a line left out, so an English top-up notice prints only two lines.
  const int topupLines[] = {138, 139, persian ? 214 : -1};
  const int otherLines[] = {140, 141, 215};
  for (int message : kind == kTopupKind ? topupLines : otherLines)
    if (message >= 0) printText(printtext::ui(message).c_str(), bodyFont, printSpacing);
  receipt::printSerialLine();
  // Any negative result of the print becomes -1.
  return printTicketEnd(10) >= 0 ? 0 : -1;
}
