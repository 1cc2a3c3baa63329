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

int maskFinishedRows() {
  const TransactionRecord inWork = currentTransaction;
  const int count = getTransactionCount();
  int masked = count < 0 ? -1 : 0;
  for (int i = 0; i < count && masked >= 0; ++i) {
    if (sdkDbGetRecordByIndex(TRANSACTION_TABLE, i, &transactionTableDef) != SDK_DB_OK) {
      masked = -1;
      break;
    }
    if (!transactionIsFinal(currentTransaction.Status)) continue;
    char shown[sizeof currentTransaction.PAN] = {0};
    maskCardNumber(currentTransaction.PAN, shown, sizeof shown);
    if (std::strncmp(shown, currentTransaction.PAN, sizeof shown) == 0) continue;
    masked = updateTransaction() == SDK_DB_OK ? masked + 1 : -1;
  }
  currentTransaction = inWork;
  if (masked != 0) TRACE("maskFinishedRows[%d]", masked);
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
