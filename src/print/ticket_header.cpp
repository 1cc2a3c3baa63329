// The header line of a ticket: what it is and which copy.
#include <sdk.h>

#include <string>

#include "core/settings.h"
#include "print/layout.h"
#include "print/print_text.h"

namespace {

using printtext::ui;

// The copy message: the reprint has its own, every other copy is named the customer's.
std::string copyMessage(int copy) { return ui(copy == 3 ? 129 : 127); }

std::string copyByNumber(int copy) {
  switch (copy) {
    case 2: return ui(128);
    case 3: return ui(129);
    default: return ui(127);
  }
}

std::string reversedServiceMessage(int step) {
  switch (step) {
    case 1: return ui(3);
    case 4: return ui(34);
    case 5: return ui(35);
    case 6: return ui(74);
    default: return "";
  }
}

std::string headerText(int kind, const std::string& text, int step, int copy) {
  switch (kind) {
    case 1: return ui(143);
    case 2: return ui(273);
    case 3:
      return ui(2) + "-" + ui(51) + " " + printtext::localized(printtext::amount(setting.BalanceWage)) + " " + ui(5);
    case 4: return ui(3) + " - " + copyByNumber(copy);
    case 5: return ui(130) + " " + text + " - " + copyMessage(copy);
    case 6: return ui(78) + " - " + copyMessage(copy);
    case 7: return ui(74) + " " + text + " - " + copyMessage(copy);
    case 8: return "***" + reversedServiceMessage(step) + " - " + ui(127) + "***";
    case 9: return copy > 0 ? ui(copy) : text;
    case 11: return ui(131);
    default: return "";
  }
}

}  // namespace

int printTicketType(int kind, const char* text, int step, int copy) {
  std::string header = headerText(kind, text ? text : "", step, copy);
  return sdkPrintStr(header.c_str(), titleFont, startAlignment(), 0, printSpacing);
}
