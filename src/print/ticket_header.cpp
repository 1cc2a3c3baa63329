// The header line of a ticket: what it is and which copy.
#include <sdk.h>

#include <string>

#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "print/layout.h"
#include "print/print_text.h"

namespace {

using printtext::ui;

// The copy message: the reprint has its own, every other copy is named the customer's.
std::string copyMessage(int copy) { return ui(copy == 3 ? 129 : 127); }

// Copy 2 is the merchant's, 3 the reprint, and any other value the customer's; only the purchase
// header uses this.
std::string copyByNumber(int copy) {
  switch (copy) {
    case 2: return ui(UI_MSG_MERCHANT_COPY);
    case 3: return ui(UI_MSG_REPRINT);
    default: return ui(UI_MSG_CUSTOMER_COPY);
  }
}

// Steps match reverseTicketKind's kinds: 1, 4, 5, 6; any other step leaves an empty service name
// between the stars.
std::string reversedServiceMessage(int step) {
  switch (step) {
    case 1: return ui(UI_MSG_PURCHASE);
    case 4: return ui(UI_MSG_BILL_PAYMENT);
    case 5: return ui(UI_MSG_MOBILE_CHARGE);
    case 6: return ui(UI_MSG_DIRECT_TOPUP);
    default: return "";
  }
}

// text is used by kinds 5 and 7 after their label, and by kind 9 when copy is 0 or less; kind 9
// with a positive copy prints the UI message of that number. An unknown kind yields an empty
// string, still printed as a title line.
std::string headerText(int kind, const std::string& text, int step, int copy) {
  switch (kind) {
    case 1: return ui(UI_MSG_CONFIGURATION_TICKET);
    case 2: return ui(UI_MSG_COMMUNICATION_TICKET);
    case 3:
      return ui(UI_MSG_BALANCE_INQUIRY) + "-" + ui(UI_MSG_FEE) + " " + printtext::localized(printtext::amount(setting.BalanceWage)) + " " + ui(UI_MSG_RIAL);
    case 4: return ui(UI_MSG_PURCHASE) + " - " + copyByNumber(copy);
    case 5: return ui(UI_MSG_BILL) + " " + text + " - " + copyMessage(copy);
    case 6: return ui(UI_MSG_CHARGE_VOUCHER) + " - " + copyMessage(copy);
    case 7: return ui(UI_MSG_DIRECT_TOPUP) + " " + text + " - " + copyMessage(copy);
    case 8: return "***" + reversedServiceMessage(step) + " - " + ui(UI_MSG_CUSTOMER_COPY) + "***";
    case 9: return copy > 0 ? ui(copy) : text;
    case 11: return ui(UI_MSG_INFORMATION_TICKET);
    default: return "";
  }
}

}  // namespace

int printTicketType(int kind, const char* text, int step, int copy) {
  // A null text is treated as empty.
  std::string header = headerText(kind, text ? text : "", step, copy);
  return sdkPrintStr(header.c_str(), titleFont, startAlignment(), 0, printSpacing);
}
