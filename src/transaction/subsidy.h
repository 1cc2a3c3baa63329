// The subsidised bread purchase: the customer picks a bread and a count. Nothing goes to the host.
#ifndef PAYTERM_TRANSACTION_SUBSIDY_H
#define PAYTERM_TRANSACTION_SUBSIDY_H

#include <string>

struct SubsidyItem;

#define SUBSIDY_COUNT_MAX_DIGITS 3

// Persian: the Persian name, " - ", the price with separators in Persian digits, a blank and the
// currency; English: the English name, " - ", a blank and the currency (no price).
std::string subsidyBreadLabel(const SubsidyItem& item, int language);

// The subsidy menu: entry 2 (bread) runs subsidyBreadPurchase, entry 1 does nothing.
int customerPurchaseSubsidy();
// The bread menu from subsidies.ini; cancel shows the cancel message. The count result, or the
// menu result on cancel.
int subsidyBreadPurchase();
// The count of the chosen bread (1 to 3 digits, into count of SUBSIDY_COUNT_MAX_DIGITS + 1 bytes):
// 0 when a count was entered, -1 otherwise.
int subsidyBreadPurchaseCount(const char* label, char* count);

#endif
