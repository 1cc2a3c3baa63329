// What every financial service does once the driver has answered: the link failure message, or
// the receipts, then the advice of an approval or the final status of a refusal.
#include "transaction/customer.h"

#include <sdk.h>

#include <cstring>

#include "comm/comm.h"
#include "core/incomplete_transaction.h"
#include "core/ui_message_ids.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "record/transaction_record.h"
#include "storage/status_store.h"
#include "transaction/driver.h"
#include "ui/screen.h"
#include "trace/trace.h"

namespace {

constexpr int kMessageMs = 1500;
constexpr int kRefusalBeeps = 3;

// The immediate reversal of a request left without a usable answer was refused or went
// unanswered: the row must stay at 40 for recovery to send it again. A top-up is never reversed,
// and a row that did get a response code is closed without one.
bool reversalStillOwed(const TransactionRecord& t) {
  return t.Status == TS_REQUEST_REVERSE_PRINT_72H && std::strcmp(t.ProcessCode, PROCESS_CODE_TOPUP) != 0 &&
         t.ResponseCode[0] == '\0';
}

// A request left without a usable answer whose immediate reversal the host took. A top-up row is
// closed that way without a reversal.
bool reversedHere(const TransactionRecord& t) {
  return t.Status == TS_REQUEST_REVERSE_FINALIZED && std::strcmp(t.ProcessCode, PROCESS_CODE_TOPUP) != 0;
}

constexpr int kReversedNoticeMs = 5000;
const int kReversedRows[] = {UI_MSG_REVERSAL_NOTICE_FAILED, UI_MSG_REVERSAL_NOTICE_AMOUNT,
                             UI_MSG_REVERSAL_NOTICE_REFUNDED};

}  // namespace

int customerPinRefused(int pinResult) {
  clearRows();
  showMessageRow(UI_MSG_CANCELLED, 2, SDK_DISP_CENTER, 0);
  sdkmSleep(kMessageMs);
  TRACE("customerPinRefused::getPinDialog[%d]", pinResult);
  return pinResult;
}

int customerCompleteTransaction(int r, int receiptKind, int failureMessage, int failureMs) {
  // The driver has said on screen that the outcome could not be stored and reversed it: nothing
  // more is shown or printed for it.
  if (r == RESULT_NOT_STORED) {
    TRACE("customerCompleteTransaction::outcome not stored");
    return r;
  }
  if (r <= RESULT_NO_LINK) {
    clearRows();
    if (reversedHere(currentTransaction)) {
      // The host took the reversal: the link did its part, and the customer reads what the
      // reversal notice says, not a connection error.
      // Three rows take longer to read than one: they stay until a key or kReversedNoticeMs.
      const int rows = static_cast<int>(sizeof kReversedRows / sizeof kReversedRows[0]);
      for (int i = 0; i < rows; ++i)
        showMessageRow(kReversedRows[i], i + 1, SDK_DISP_CENTER, i + 1 == rows ? kReversedNoticeMs : 0);
      TRACE("customerCompleteTransaction::no usable answer[%d], reversed", r);
      return r;
    }
    showMessageRow(failureMessage, 2, SDK_DISP_CENTER, 0);
    sdkmSleep(failureMs);
    TRACE("customerCompleteTransaction::no exchange[%d]", r);
    return r;
  }
  int printed = managePrintReceit(receiptKind);
  if (r != 0) {
    for (int i = 0; i < kRefusalBeeps; ++i) sdkSysBeep(1);
    if (reversalStillOwed(currentTransaction)) {
      TRACE("customerCompleteTransaction::refused[%d] reversal still owed: the row stays due", r);
      return r;
    }
    if (stepDeclinedToClosed()) setIncompleteTransaction(INCOMPLETE_NONE);
    TRACE("customerCompleteTransaction::refused[%d]", r);
    return r;
  }
  // The row does not say the customer has the approval: no advice leaves for it now; recovery
  // prints and advises from the stored approval.
  if (printed == RESULT_NOT_STORED) {
    TRACE("customerCompleteTransaction::approval printed but not stored as printed: advice left due");
    return printed;
  }
  // The exchange may have left the link in any state: the advice gets a fresh one.
  if (setting.HostConnectionType != LINK_PSTN) {
    remoteDisconnectX();
    remoteConnectXSmax(UI_MSG_ADVICE, UI_MSG_SENDING_TO_HOST);
  }
  int advice = doTransaction(TT_APPROVE);
  TRACE("customerCompleteTransaction::advice[%d]", advice);
  return advice;
}
