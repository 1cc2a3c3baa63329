// Transaction receipts: the layout by processing code, one copy at a time, with one retry after
// the printer check when printing failed.
#include <sdk.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/ui_message_ids.h"
#include "print/layout.h"
#include "print/print.h"
#include "print/print_text.h"
#include "print/receipt_lines.h"
#include "record/money_standing.h"
#include "record/response_code.h"
#include "record/transaction_record.h"
#include "trace/trace.h"

namespace {

using printtext::localized;
using printtext::ui;
using printtext::whole;

enum class Layout { Balance, Purchase, BillPayment, Voucher, Topup };

struct LayoutRow {
  const char* processCode;
  Layout layout;
  int reprintKind;
};

const LayoutRow kLayouts[] = {
    {PROCESS_CODE_BALANCE, Layout::Balance, 3},     {PROCESS_CODE_PURCHASE, Layout::Purchase, 4},
    {PROCESS_CODE_BILL_PAYMENT, Layout::BillPayment, 5}, {PROCESS_CODE_VOUCHER, Layout::Voucher, 6},
    {PROCESS_CODE_TOPUP, Layout::Topup, 7},
};

const LayoutRow* layoutFor(const TransactionRecord& t) {
  const std::string code = whole(t.ProcessCode);
  for (const LayoutRow& row : kLayouts)
    if (code == row.processCode) return &row;
  return nullptr;
}

void printJustified(const std::string& label, const std::string& value, unsigned int font) {
  sdkPrintStrJustified(label.c_str(), value.c_str(), font, startAlignment(), 0, printSpacing);
}

// The lines of an approved transaction.
void printApprovedLines(const TransactionRecord& t, Layout layout, int copy) {
  switch (layout) {
    case Layout::Balance:
      printAmountLine(UI_MSG_AMOUNT, whole(t.Balance).c_str(), amountFont, printSpacing);
      printAmountLine(UI_MSG_AVAILABLE_BALANCE, whole(t.BalanceAvailable).c_str(), bodyFont, printSpacing);
      return;
    case Layout::Purchase:
      if (printtext::blank(whole(t.PriceWithDiscount))) {
        printAmountLine(UI_MSG_AMOUNT, whole(t.Price).c_str(), amountFont, printSpacing);
      } else {
        printAmountLine(UI_MSG_AMOUNT_BEFORE_DISCOUNT, whole(t.Price).c_str(), bodyFont, printSpacing);
        printAmountLine(UI_MSG_AMOUNT, whole(t.PriceWithDiscount).c_str(), amountFont, printSpacing);
      }
      return;
    case Layout::BillPayment:
      printJustified(ui(UI_MSG_BILL_AND_PAYMENT_ID), localized(whole(t.BillId) + "-" + whole(t.PaymentId)), bodyFont);
      printAmountLine(UI_MSG_AMOUNT, whole(t.Price).c_str(), amountFont, printSpacing);
      return;
    case Layout::Voucher:
      printVoucherDesc(whole(t.BillId).c_str(), whole(t.PaymentId).c_str(), copy, t.companyId,
                       whole(t.companyName).c_str());
      printAmountLine(UI_MSG_AMOUNT, whole(t.Price).c_str(), amountFont, printSpacing);
      return;
    case Layout::Topup:
      printJustified(whole(t.companyName), localized(receipt::maskedPhone(t)), bodyFont);
      printAmountLine(UI_MSG_AMOUNT, whole(t.Price).c_str(), amountFont, printSpacing);
      return;
  }
}

// approved: the approval's lines are printed; otherwise the response code's line, or the failure
// line when the row holds no code that is a number.
int printLayout(const TransactionRecord& t, const LayoutRow& row, int kind, int copy, bool approved) {
  if (isPrinterOk() != 0) return -1;
  const Layout layout = row.layout;
  const bool withCompany = layout == Layout::BillPayment || layout == Layout::Voucher || layout == Layout::Topup;
  printTicketType(kind == -1 ? row.reprintKind : kind, withCompany ? whole(t.companyName).c_str() : "", 0, copy);
  receipt::printIdentityLines(t);
  if (layout == Layout::Purchase && !whole(t.PurchaseId).empty())
    printJustified(ui(UI_MSG_PAYMENT_ID), localized(whole(t.PurchaseId)), bodyFont);
  receipt::printReferenceLine(t);
  const std::string code = whole(t.ResponseCode);
  if (approved) printApprovedLines(t, layout, copy);
  else if (!code.empty() && !isApprovalCode(t.ResponseCode) && code.find_first_not_of("0123456789") == std::string::npos)
    printResponseCodeLine(std::atoi(code.c_str()), 1);
  else printNoResponseCodeLine(1);
  receipt::printSerialLine();
  if (layout == Layout::Purchase && copy == PRINT_COPY_MERCHANT)
    sdkPrintStr(ui(UI_MSG_KEEP_RECEIPT).c_str(), bodyFont, 0, 0, 10);
  const bool shortEnd = layout == Layout::Purchase || layout == Layout::Balance;
  return printTicketEnd(shortEnd ? 1 : 10);
}

// One copy, with one retry after the printer check when printing failed.
int printWithRetry(const TransactionRecord* transaction, int kind, int copy, bool approved) {
  if (!transaction) return -1;
  const LayoutRow* row = layoutFor(*transaction);
  if (!row) {
    TRACE("no receipt for processing code [%s]", whole(transaction->ProcessCode).c_str());
    return 0;
  }
  TRACE("receipt kind %d copy %d", kind, copy);
  int result = printLayout(*transaction, *row, kind, copy, approved);
  if (result >= 0) return result;
  TRACE("receipt not printed (%d): checking the printer for one retry", result);
  if (isPrinterOk() != 0) return -1;
  return printLayout(*transaction, *row, kind, copy, approved);
}

}  // namespace

// The receipt of the transaction in work is approved only with a code present and 0, as on the
// result screen; a code missing or not a number is a failure, never an approval.
int printTransactionTicket(const TransactionRecord* transaction, int kind, int copy) {
  return printWithRetry(transaction, kind, copy, transaction && isApprovalCode(transaction->ResponseCode));
}

// A stored row is approved only while its approval stands: an approval later reversed, or one
// whose answer was never judged, is not printed as one.
int printStoredTransactionTicket(const TransactionRecord* transaction) {
  return printWithRetry(transaction, -1, PRINT_COPY_REPRINT,
                        transaction && moneyStandingOf(*transaction) == MoneyStanding::Approved);
}

void printVoucherDesc(const char* serial, const char* pin, int copy, int companyId, const char* companyName) {
  printJustified(ui(UI_MSG_VOUCHER_SERIAL), localized(serial ? serial : ""), bodyFont);
  if (copy != PRINT_COPY_CUSTOMER) return;
  printJustified(ui(UI_MSG_VOUCHER_PIN), localized(pin ? pin : ""), emphasisFont);
  int instruction = companyId == 9912 ? 268 : companyId == 9935 ? 269 : companyId == 9920 ? 270 : -1;
  printJustified(companyName ? companyName : "", instruction >= 0 ? ui(instruction) : "", bodyFont);
}
