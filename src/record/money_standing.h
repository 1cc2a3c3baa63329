// What a stored row says happened to the customer's money: the one reading that a reprint and the
// manager's clean-ups share, so that paper and menus never tell a merchant different stories.
#ifndef PAYTERM_RECORD_MONEY_STANDING_H
#define PAYTERM_RECORD_MONEY_STANDING_H

#include "record/transaction_record.h"

enum class MoneyStanding {
  Approved,   // the approval stands: charged, whether or not its advice has reached the host
  Reversal,   // reversed, or the reversal is still owed: the customer keeps the money
  Failed,     // declined, never sent, or an answer not yet judged
};

// Approved for code 00 at 30, 31, 100 or 103; Reversal for a row reversed or owing a reversal;
// Failed for every other row.
MoneyStanding moneyStandingOf(const TransactionRecord& row);

// True at the statuses from which recovery sends a reversal: the request may have left and no
// usable answer was judged (11, 12, 4, 40, or 3 holding no response code).
bool owesReversal(const TransactionRecord& row);

#endif
