#include "storage/card_at_rest.h"

#include <cstring>

#include "storage/database.h"
#include "trace/trace.h"

namespace {

constexpr size_t kShownFirst = 6;
constexpr size_t kShownLast = 4;
constexpr char kHidden = '*';

// An advice is due from an approval; a reversal from a request sent without a usable answer.
const int kMayStillSend[] = {
    TS_REQUEST_SEND,         TS_REQUEST_RECIEVE,   TS_REQUEST_HAVE_RESPONSE,     TS_REQUEST_HAVE_NO_RESPONSE,
    TS_REQUEST_SUCCEED,      TS_REQUEST_SUCCEED_PRINT, TS_REQUEST_REVERSE_PRINT_72H,
};

}  // namespace

bool transactionMayStillSend(int status) {
  for (int s : kMayStillSend)
    if (s == status) return true;
  return false;
}

bool transactionIsFinal(int status) { return status >= TS_REQUEST_SUCCEED_FINALIZED; }

void maskCardNumber(const char* pan, char* out, size_t outSize) {
  if (!out || outSize == 0) return;
  const size_t n = pan ? strnlen(pan, outSize - 1) : 0;
  for (size_t i = 0; i < n; ++i) {
    const bool shown = n >= kShownFirst + kShownLast && (i < kShownFirst || i >= n - kShownLast);
    out[i] = shown ? pan[i] : kHidden;
  }
  out[n] = '\0';
}

namespace {

// The row at index i loaded into currentTransaction; whether it is final and still holds a whole
// card number. False in *read when the row cannot be read.
bool finishedWithWholeCard(int i, bool* read) {
  *read = sdkDbGetRecordByIndex(TRANSACTION_TABLE, i, &transactionTableDef) == SDK_DB_OK;
  if (!*read || !transactionIsFinal(currentTransaction.Status)) return false;
  char shown[sizeof currentTransaction.PAN] = {0};
  maskCardNumber(currentTransaction.PAN, shown, sizeof shown);
  return std::strncmp(shown, currentTransaction.PAN, sizeof shown) != 0;
}

bool finishedAndMasked(int i, bool* read) {
  bool whole = finishedWithWholeCard(i, read);
  return *read && transactionIsFinal(currentTransaction.Status) && !whole;
}

}  // namespace

// Rows are masked oldest first, and every row this release finishes is masked as it is stored:
// so below a finished row that is masked there is nothing left to mask. Start-up therefore reads
// back from the newest row only to the first masked finished row (one row, once the rows of an
// earlier release are done), and a cut in the middle of the masking is taken up at the next start.
int maskFinishedRows() {
  const TransactionRecord inWork = currentTransaction;
  const int count = getTransactionCount();
  int masked = count < 0 ? -1 : 0;
  int from = count < 0 ? 0 : count;
  bool read = true;
  while (from > 0 && !finishedAndMasked(from - 1, &read) && read) --from;
  if (!read) masked = -1;
  for (int i = from; i < count && masked >= 0; ++i) {
    if (!finishedWithWholeCard(i, &read)) {
      if (!read) masked = -1;
      continue;
    }
    masked = updateTransaction() == SDK_DB_OK ? masked + 1 : -1;
  }
  currentTransaction = inWork;
  if (masked != 0) TRACE("maskFinishedRows[%d] from row %d of %d", masked, from, count);
  return masked;
}

CardMaskedWhileStored::CardMaskedWhileStored(TransactionRecord& record) : record_(record) {
  if (!transactionIsFinal(record.Status)) return;
  std::memcpy(pan_, record.PAN, sizeof pan_);
  char masked[sizeof pan_] = {0};
  maskCardNumber(record.PAN, masked, sizeof masked);
  std::memcpy(record.PAN, masked, sizeof masked);
  masked_ = true;
}

CardMaskedWhileStored::~CardMaskedWhileStored() {
  if (!masked_) return;
  std::memcpy(record_.PAN, pan_, sizeof pan_);
  std::memset(pan_, 0, sizeof pan_);
}
