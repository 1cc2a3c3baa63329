// Share at origin: how an approved amount is split between the merchant's main account and its
// sub accounts, and the supervisor's editor of the percentages.
#ifndef PAYTERM_TRANSACTION_SHARE_AT_ORIGIN_H
#define PAYTERM_TRANSACTION_SHARE_AT_ORIGIN_H

#include <string>

struct IbanInfo;

#define SHARE_CHANGED 0
#define SHARE_MAIN_NEGATIVE (-1)   // the main account cannot give up that much
#define SHARE_TOTAL_WRONG (-2)     // the shares would not add up to 100
#define SHARE_BAD_ACCOUNT (-3)     // the main account itself, or no such account

// Gives account index (1 to count - 1) newShare percent; the main account (entry 0) absorbs the
// difference. On any refusal every share keeps its value.
int applySharePercent(IbanInfo* accounts, int count, int index, int newShare);

// A row of the share menu: "* " on the first row only, the bank name in the language, "-", the
// last four characters of the IBAN, "-", "%" and the share (Persian digits in Persian).
std::string shareMenuLabel(const IbanInfo& account, int firstRow, int language);

// The supervisor's share menu: one row per account until cancel or time-out; the main account
// cannot be chosen for a change.
int shareFromTheOrigin();
// Asks the new share of account index (1 or 2 digits) and stores it in ibans.ini when the shares
// still add up to 100. 0 stored, -1 cancelled, or a refusal above.
int chageSharePercents(int index, const char* label);

#endif
