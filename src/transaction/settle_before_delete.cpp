// Settling what the host is owed before the staff delete every row.
#include <sdk.h>

#include <cstring>

#include "core/settings.h"
#include "storage/card_at_rest.h"
#include "storage/database.h"
#include "trace/trace.h"
#include "transaction/recovery.h"

LastRowStanding lastRowStanding() {
  const TransactionRecord kept = currentTransaction;
  LastRowStanding standing = LastRowStanding::None;
  const int count = getTransactionCount();
  if (count < 0) standing = LastRowStanding::Unreadable;
  else if (count > 0 && getLastTransaction() != SDK_DB_OK) standing = LastRowStanding::Unreadable;
  else if (count > 0)
    standing = transactionMayStillSend(currentTransaction.Status) ? LastRowStanding::Owes : LastRowStanding::Settled;
  currentTransaction = kept;
  return standing;
}

bool settleBeforeDeletingRows(const char* who) {
  if (setting.IncompleteTransaction != 0) {
    const int recovery = checkLastTransactionStatus(1);
    TRACE("%s: recovery with sending [%d]", who, recovery);
  }
  if (setting.IncompleteTransaction != 0) return false;
  // The mark may be clear while the row still owes (a write of the mark that was lost): the row
  // is what counts.
  LastRowStanding last = lastRowStanding();
  if (last == LastRowStanding::Owes) {
    const int recovery = checkLastTransactionStatus(1);
    TRACE("%s: the last row was still owed; recovery with sending [%d]", who, recovery);
    last = lastRowStanding();
  }
  std::memset(&currentTransaction, 0, sizeof currentTransaction);
  return last == LastRowStanding::None || last == LastRowStanding::Settled;
}
