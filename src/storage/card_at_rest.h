// Card numbers at rest. A stored row keeps the whole card number only while it may still send a
// message that carries it (an advice or a reversal that is due); from its final status on it
// holds the number as receipts show it: the first six and the last four digits.
#ifndef PAYTERM_STORAGE_CARD_AT_REST_H
#define PAYTERM_STORAGE_CARD_AT_REST_H

#include <cstddef>

#include "record/transaction_record.h"

// Statuses from which recovery may still send an advice or a reversal for the row.
bool transactionMayStillSend(int status);
// Finished for good: nothing will ever be sent for the row again.
bool transactionIsFinal(int status);
// The card number with the digits between the first six and the last four replaced by '*', in
// the same width, so that the receipt's "first six, ***, last four" reads the same from it. A
// number too short to keep both ends is hidden whole.
void maskCardNumber(const char* pan, char* out, size_t outSize);

// Masks the card number of every finished row still holding it whole (rows stored by an earlier
// release). The number of rows masked, or -1 when the rows cannot be read or written.
int maskFinishedRows();

// For the life of the guard the record holds its card number as a finished row stores it; the
// whole number is put back afterwards (the card may still serve the customer in front of the
// terminal). Does nothing for a row that is not final. Track 2 is never stored.
class CardMaskedWhileStored {
 public:
  explicit CardMaskedWhileStored(TransactionRecord& record);
  ~CardMaskedWhileStored();
  CardMaskedWhileStored(const CardMaskedWhileStored&) = delete;
  CardMaskedWhileStored& operator=(const CardMaskedWhileStored&) = delete;

 private:
  TransactionRecord& record_;
  bool masked_ = false;
  char pan_[sizeof(TransactionRecord::PAN)];
};

#endif
