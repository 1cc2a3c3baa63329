// updateTransactionStatus: the one mutator of the status of the transaction in work. Each step is
// stored at once so that recovery after a restart resumes from it.
#include "storage/status_store.h"

#include <sdk.h>

#include "storage/database.h"
#include "trace/trace.h"

bool updateTransactionStatus(int current, int a, int b) {
  int next = current;
  bool inTable = nextTransactionStatus(current, a, b, &next);
  bool stored = false;
  if (inTable) {
    currentTransaction.Status = next;
    stored = updateTransaction() == SDK_DB_OK;
    // The caller decides what an unstored step means: the money path never acts on it.
    if (!stored) TRACE("status %d -> %d of row[%d] NOT stored", current, next, currentTransaction.ID);
  }
  printTransactionStatus(current, next);
  return stored;
}

namespace {

// One named step: only from one of the given statuses.
bool stepFrom(const char* step, int from, int orFrom, int a, int b) {
  int status = currentTransaction.Status;
  if (status != from && status != orFrom) {
    TRACE("status step %s refused: row[%d] is at %d", step, currentTransaction.ID, status);
    return false;
  }
  return updateTransactionStatus(status, a, b);
}

constexpr int kAnswer = 1;
constexpr int kNone = -1;

}  // namespace

bool stepBuiltToSending() { return stepFrom("built->sending", TS_BUILD_REQUEST, TS_BUILD_REQUEST, kNone, kNone); }
bool stepSendingToSent() { return stepFrom("sending->sent", TS_REQUEST_SEND, TS_REQUEST_SEND, kNone, kNone); }
bool stepSentToAnswered() { return stepFrom("sent->answered", TS_REQUEST_RECIEVE, TS_REQUEST_RECIEVE, kAnswer, kNone); }
bool stepSentToNoAnswer() { return stepFrom("sent->no answer", TS_REQUEST_RECIEVE, TS_REQUEST_RECIEVE, kNone, kNone); }
bool stepAnsweredToJudged(int parsed) {
  return stepFrom("answered->judged", TS_REQUEST_HAVE_RESPONSE, TS_REQUEST_HAVE_RESPONSE, kNone, parsed);
}
bool stepToReversalOwed() {
  return stepFrom("->reversal owed", TS_REQUEST_HAVE_NO_RESPONSE, TS_REQUEST_HAVE_RESPONSE, kNone, kNone);
}
bool stepResultToPrinted() { return stepFrom("result->printed", TS_REQUEST_SUCCEED, TS_REQUEST_FAILED, kNone, kNone); }
bool stepApprovedToAdvised() {
  return stepFrom("approved->advised", TS_REQUEST_SUCCEED_PRINT, TS_STATUS_103, kNone, kNone);
}
bool stepDeclinedToClosed() {
  return stepFrom("declined->closed", TS_REQUEST_FAILED_PRINT, TS_REQUEST_FAILED_PRINT, kNone, kNone);
}
bool stepReversalOwedToReversed() {
  return stepFrom("reversal owed->reversed", TS_REQUEST_REVERSE_PRINT_72H, TS_REQUEST_REVERSE_PRINT_72H, kNone, kNone);
}
