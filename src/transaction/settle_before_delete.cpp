// Settling what the host is owed before the staff delete every row.
#include <sdk.h>

#include <cstring>

#include "core/settings.h"
#include "storage/card_at_rest.h"
#include "storage/database.h"
#include "trace/trace.h"
#include "transaction/recovery.h"

bool settleBeforeDeletingRows(const char* who) {
  if (setting.IncompleteTransaction != 0) {
    const int recovery = checkLastTransactionStatus(1);
    TRACE("%s: recovery with sending [%d]", who, recovery);
  }
  if (setting.IncompleteTransaction != 0) return false;
  const int count = getTransactionCount();
  if (count < 0) return false;
  if (count == 0) return true;
  if (getLastTransaction() != SDK_DB_OK) return false;
  // The mark may be clear while the row still owes (a write of the mark that was lost): the row
  // is what counts.
  const bool owed = transactionMayStillSend(currentTransaction.Status);
  if (owed) {
    const int recovery = checkLastTransactionStatus(1);
    TRACE("%s: row[%d] status[%d] still owed; recovery with sending [%d]", who, currentTransaction.ID,
          currentTransaction.Status, recovery);
    if (getLastTransaction() != SDK_DB_OK) return false;
  }
  const bool stillOwed = transactionMayStillSend(currentTransaction.Status);
  std::memset(&currentTransaction, 0, sizeof currentTransaction);
  return !stillOwed;
}
