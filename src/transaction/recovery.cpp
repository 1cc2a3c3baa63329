// Recovery of the last stored transaction. Only the last row is ever examined: the driver stores
// every status change at once, so that row says how far the exchange got, and each step below
// moves it on from exactly there. A row left due (link down, host busy) is retried at the next run.
#include "transaction/recovery.h"

#include <sdk.h>

#include <cstdlib>
#include <cstring>

#include "calendar/calendar.h"
#include "comm/comm.h"
#include "core/incomplete_transaction.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "print/print.h"
#include "storage/database.h"
#include "storage/status_store.h"
#include "trace/trace.h"
#include "transaction/driver.h"
#include "transaction/terminal_check.h"
#include "ui/screen.h"

namespace {

// The notices of the settlement command.
constexpr int kNoticeMs = 1500;

// The financial kinds recovery finishes, with the receipt kind of the receipt sequence.
struct KindByCode {
  const char* processCode;
  int receiptKind;
};
const KindByCode kKinds[] = {
    {PROCESS_CODE_PURCHASE, RECEIPT_PURCHASE},
    {PROCESS_CODE_BILL_PAYMENT, RECEIPT_BILL_PAYMENT},
    {PROCESS_CODE_VOUCHER, RECEIPT_VOUCHER},
    {PROCESS_CODE_TOPUP, RECEIPT_TOPUP},
};
constexpr int kOtherReceiptKind = 1;

const KindByCode* kindsOf(const char* processCode) {
  for (const auto& row : kKinds)
    if (std::strcmp(row.processCode, processCode) == 0) return &row;
  return nullptr;
}

// The reversal notice for the row in work, printed from a copy so that the printer cannot disturb
// the record that is stored next.
void printReverseNotice(int kind) {
  TransactionRecord copy = currentTransaction;
  int printed = printReverseTicketOfKind(&copy, kind);
  TRACE("printReverseTicket kind[%d] result[%d]", kind, printed);
}

void printCustomerCopy(int receiptKind) {
  TransactionRecord copy = currentTransaction;
  int printed = printTransactionTicket(&copy, receiptKind, 1);
  TRACE("printTransactionTicket kind[%d] copy[1] result[%d]", receiptKind, printed);
}

bool isUnfinished(int status) { return status > TS_START && status < TS_REQUEST_SUCCEED_FINALIZED; }

// The response code of the row as a number; -1 when it holds no digit.
int responseCodeValue(const char* code) {
  bool digit = false;
  int value = 0;
  for (const char* p = code; *p; ++p) {
    if (*p < '0' || *p > '9') continue;
    digit = true;
    value = value * 10 + (*p - '0');
  }
  return digit ? value : -1;
}

// Brings the link up in the foreground, runs one follow-up exchange and takes the link down.
// RESULT_NO_LINK when the link did not come up.
int followUp(int type) {
  int connected = remoteConnectXS(UI_MSG_ADVICE);
  if (connected < 0) {
    TRACE("remoteConnectXS[%d]: follow-up type[%d] left due", connected, type);
    return RESULT_NO_LINK;
  }
  int result = doTransaction(type);
  remoteDisconnectX();
  return result;
}

// The card swiped before the check, kept aside while the last row is loaded into the record and
// put back on every way out, unless the run ends for want of a link (the record is then left as
// loaded).
class SwipedCardKept {
 public:
  SwipedCardKept() {
    std::memcpy(pan_, currentTransaction.PAN, sizeof pan_);
    std::memcpy(track2_, currentTransaction.Track2, sizeof track2_);
    std::memcpy(expire_, currentTransaction.ExpireDate, sizeof expire_);
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
  }
  ~SwipedCardKept() {
    if (leaveLoaded_) return;
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
    std::memcpy(currentTransaction.PAN, pan_, sizeof pan_);
    std::memcpy(currentTransaction.Track2, track2_, sizeof track2_);
    std::memcpy(currentTransaction.ExpireDate, expire_, sizeof expire_);
  }
  SwipedCardKept(const SwipedCardKept&) = delete;
  SwipedCardKept& operator=(const SwipedCardKept&) = delete;
  void leaveRecordAsLoaded() { leaveLoaded_ = true; }

 private:
  char pan_[sizeof currentTransaction.PAN];
  char track2_[sizeof currentTransaction.Track2];
  char expire_[sizeof currentTransaction.ExpireDate];
  bool leaveLoaded_ = false;
};

// One run of the recovery over the last row.
struct Run {
  int doSend;
  int receiptKind;
  int reverseKind;
  int result;
  bool stop;   // the run ends here: a step could not be stored, the link is down, or no sending
};

// A step whose status change could not be stored ends the run: nothing further is done for a row
// that does not say what was done, and the customer menu stays shut until a later run stores it.
void stored(Run& run, bool wasStored) {
  if (wasStored) return;
  run.result = RESULT_NOT_STORED;
  run.stop = true;
}

// Cut while sending or waiting, or no answer: the reverse ticket, then the reversal is owed.
void oweReversal(Run& run) {
  setIncompleteTransaction(INCOMPLETE_REVERSAL_OWED);
  printReverseNotice(run.reverseKind);
  if (currentTransaction.Status != TS_REQUEST_HAVE_RESPONSE) currentTransaction.Status = TS_REQUEST_HAVE_NO_RESPONSE;
  run.result = 0;
  stored(run, stepToReversalOwed());
}

// An answer arrived but was not judged: its code decides; without one, a reversal is owed.
void judgeAnswer(Run& run) {
  int code = responseCodeValue(currentTransaction.ResponseCode);
  if (code < 0) {
    oweReversal(run);
    return;
  }
  run.result = 0;
  stored(run, stepAnsweredToJudged(code));
}

void printApproval(Run& run) {
  setIncompleteTransaction(INCOMPLETE_ANSWERED);
  printCustomerCopy(run.receiptKind);
  stored(run, stepResultToPrinted());
}

void sendAdvice(Run& run) {
  if (run.doSend != 1) {
    run.stop = true;
    return;
  }
  run.result = followUp(TT_APPROVE);
  if (run.result == RESULT_NO_LINK) run.stop = true;
}

void printRefusal(Run& run) {
  setIncompleteTransaction(INCOMPLETE_NONE);
  printCustomerCopy(run.receiptKind);
  run.result = 0;
  stored(run, stepResultToPrinted());
}

void closeRefusal(Run& run) {
  run.result = 0;
  stored(run, stepDeclinedToClosed());
}

void settleReversal(Run& run) {
  // A top-up is never reversed, and a row that holds an answer's code needs no reversal.
  if (std::strcmp(currentTransaction.ProcessCode, PROCESS_CODE_TOPUP) == 0 ||
      currentTransaction.ResponseCode[0] != '\0') {
    setIncompleteTransaction(INCOMPLETE_NONE);
    run.result = 0;
    stored(run, stepReversalOwedToReversed());
    return;
  }
  if (run.doSend != 1) return;
  run.result = followUp(TT_REVERSE);
  if (run.result == RESULT_NO_LINK) run.stop = true;
}

// What recovery does from each status, in the order the steps follow one another: each step
// tests the status the steps before it left, so one run can carry a row through several states.
struct StatusStep {
  int status;
  void (*step)(Run&);
};
const StatusStep kSteps[] = {
    {TS_REQUEST_SEND, oweReversal},
    {TS_REQUEST_RECIEVE, oweReversal},
    {TS_REQUEST_HAVE_NO_RESPONSE, oweReversal},
    {TS_REQUEST_HAVE_RESPONSE, judgeAnswer},
    {TS_REQUEST_SUCCEED, printApproval},
    {TS_REQUEST_SUCCEED_PRINT, sendAdvice},
    {TS_REQUEST_FAILED, printRefusal},
    {TS_REQUEST_FAILED_PRINT, closeRefusal},
    {TS_REQUEST_REVERSE_PRINT_72H, settleReversal},
};

}  // namespace

int receiptKindOf(const char* processCode) {
  const KindByCode* row = kindsOf(processCode);
  return row ? row->receiptKind : kOtherReceiptKind;
}

int checkLastTransactionStatus(int doSend) {
  SwipedCardKept card;

  int count = getTransactionCount();
  if (count == 0) {
    TRACE("INFO::checkLastTransactionStatus[Empty Database]");
    return RECOVERY_NOTHING_TO_DO;
  }
  // A row that cannot be read is never settled from guesswork: no advice or reversal leaves for it.
  if (count < 0 || getLastTransaction() != SDK_DB_OK) {
    TRACE("checkLastTransactionStatus: the last row cannot be read (count[%d]); nothing done", count);
    return RECOVERY_NOTHING_TO_DO;
  }
  if (!isUnfinished(currentTransaction.Status)) return RECOVERY_NOTHING_TO_DO;
  if (!transactionStatusName(currentTransaction.Status)) {
    TRACE("checkLastTransactionStatus: row[%d] has status[%d] outside the table; left as it is",
          currentTransaction.ID, currentTransaction.Status);
    return RECOVERY_NOTHING_TO_DO;
  }

  Run run{doSend, receiptKindOf(currentTransaction.ProcessCode), reverseTicketKind(currentTransaction.ProcessCode),
          currentTransaction.Status == TS_BUILD_REQUEST ? RECOVERY_NOTHING_TO_DO : 0, false};
  TRACE("checkLastTransactionStatus: row[%d] status[%d] processCode[%s] doSend[%d]",
        currentTransaction.ID, currentTransaction.Status, currentTransaction.ProcessCode, doSend);
  for (const StatusStep& s : kSteps) {
    if (run.stop) break;
    if (currentTransaction.Status == s.status) s.step(run);
  }
  if (run.result == RESULT_NO_LINK) card.leaveRecordAsLoaded();
  return run.result;
}

// A row that owes a reversal or an advice is never thrown away, whatever its month: only a row
// that never left (its request was never sent) may go. Finished rows are never looked at here.
int checkLastTransactionStatusLight() {
  TransactionRecord kept = currentTransaction;
  std::memset(&currentTransaction, 0, sizeof currentTransaction);
  int result = 0;
  if (getTransactionCount() > 0 && getLastTransaction() == SDK_DB_OK &&
      isUnfinished(currentTransaction.Status)) {
    bool thisMonth = checkTransactionDateSimple(currentTransaction.DateTime) == 0;
    bool financial = kindsOf(currentTransaction.ProcessCode) != nullptr;
    bool neverLeft = currentTransaction.Status == TS_BUILD_REQUEST;
    if (!neverLeft || (thisMonth && financial)) {
      currentTransaction = kept;
      return 1;
    }
    int removed = deleteTransactionById(currentTransaction.ID);
    TRACE("Warning::checkLastTransactionStatusLight::Transaction Removed[checkTransactionDateSimple("
          "currentTransaction.Date) != 0]removeTransaction[%d]",
          removed);
  }
  currentTransaction = kept;
  return result;
}

int merchantSendSettlementReverse() {
  showTitle(UI_MSG_SETTLE_PENDING, 0);
  if (checkLastTransactionStatusLight() == 1) {
    int refusal = isPOSstateOK(0);
    if (refusal != 0) return refusal;
    // A host that answered "busy" lets customers in, but the row is still owed: not done yet.
    if (checkLastTransactionStatusLight() == 1) {
      TRACE("merchantSendSettlementReverse: the last row is still due");
      clearRows();
      showMessageRow(UI_MSG_PREVIOUS_NOT_SETTLED, 2, SDK_DISP_CENTER, 0);
      sdkmSleep(kNoticeMs);
      return POS_EXCHANGE_DUE;
    }
    clearRows();
    showMessageRow(UI_MSG_SUCCESSFUL, 2, SDK_DISP_CENTER, 0);
    sdkmSleep(kNoticeMs);
    return 0;
  }
  TRACE("merchantSendSettlementReverse[INFO]::[There is Nothing to Process]");
  showMessageRow(UI_MSG_NO_TRANSACTION, 2, SDK_DISP_CENTER, 0);
  sdkmSleep(kNoticeMs);
  return 0;
}
