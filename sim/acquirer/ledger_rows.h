// What became of a request the ledger holds money for: the states of its row, as stored in the
// status column. Rows only move from open to confirmed or reversed, and from confirmed to reversed.
#ifndef ACQUIRER_LEDGER_ROWS_H
#define ACQUIRER_LEDGER_ROWS_H

namespace acquirer::rowstate {

constexpr const char* kOpen = "open";            // the amount is held, the advice or reversal is due
constexpr const char* kConfirmed = "confirmed";  // an advice charged the held amount to the card
constexpr const char* kReversed = "reversed";    // a reversal or the cut-over gave the amount back
constexpr const char* kAll[] = {kOpen, kConfirmed, kReversed};

}  // namespace acquirer::rowstate

#endif
