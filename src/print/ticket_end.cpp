// The closing block of every ticket: separator, logo, merchant name and phone, and the print.
#include <sdk.h>

#include <algorithm>
#include <string>

#include "core/messages.h"
#include "print/layout.h"
#include "print/print_text.h"
#include "record/config_record.h"

namespace {

std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n";
  size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

int printMerchantNameNphone(int spacing) {
  const bool english = currentLanguage() == LANGUAGE_ENGLISH;
  // English takes the Persian name when it has no English one (a logon gives only the Persian
  // name): a receipt never goes out without its merchant.
  std::string name = trimmed(english ? printtext::whole(config.MerchantNameEn) : printtext::whole(config.MerchantName));
  if (english && name.empty()) name = trimmed(printtext::whole(config.MerchantName));
  // Persian: the phone goes through localizeDigits, reversed for the right-to-left line. English:
  // both as they are, for a left-to-right line shows them in their own order; but a Persian name
  // makes the line right to left, so its phone goes in reversed too.
  std::string phone = printtext::whole(config.MerchantPhone);
  if (!english) phone = printtext::localized(phone);
  else if (printtext::holdsArabicScript(name)) phone.assign(phone.rbegin(), phone.rend());
  return sdkPrintStrJustified(name.c_str(), phone.c_str(), bodyFont, 1, 0, spacing);
}

int printTicketEnd(int merchantSpacing) {
  printSeparator(25);
  return printLogoAndMerchant(merchantSpacing);
}

int printLogoAndMerchant(int merchantSpacing) {
  sdkPrintBitMap(currentLanguage() == LANGUAGE_ENGLISH ? "/mtd0/res/printLogoEn.bmp" : "/mtd0/res/printLogo.bmp", 2, 0);
  printMerchantNameNphone(merchantSpacing);
  return sdkPrintStartNoRollBack();
}
