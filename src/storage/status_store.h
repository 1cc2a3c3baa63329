// Advancing and storing the status of the transaction in work.
#ifndef PAYTERM_STORAGE_STATUS_STORE_H
#define PAYTERM_STORAGE_STATUS_STORE_H

#include "record/transaction_record.h"

// Advances currentTransaction.Status from current by the transition table (a: 1 an answer
// arrived, -1 none; b: the parse result, 0 approved, > 0 declined, < 0 no response code), stores
// the record and traces the step. A value outside the table changes and stores nothing.
// True when the record was stored; false when the move was refused or the write failed (the new
// status is then in memory only, and the row still holds the one before).
bool updateTransactionStatus(int current, int a, int b);

// The steps of the money path, each named by the status it starts from. A step asked of a record
// at another status is refused (traced, nothing changes). True only when the step was stored: the
// money path acts on nothing the row does not say.
bool stepBuiltToSending();              // 1 -> 11, before the request leaves
bool stepSendingToSent();               // 11 -> 12, once it left
bool stepSentToAnswered();              // 12 -> 3
bool stepSentToNoAnswer();              // 12 -> 4
bool stepAnsweredToJudged(int parsed);  // 3 -> 30 approved, 35 declined, 40 no response code
bool stepToReversalOwed();              // 4 -> 40, or 3 -> 40 (an answer not judged)
bool stepResultToPrinted();             // 30 -> 31, or 35 -> 36: the customer has the result
bool stepApprovedToAdvised();           // 31 (or 103) -> 100
bool stepDeclinedToClosed();            // 36 -> 101
bool stepReversalOwedToReversed();      // 40 -> 110

#endif
