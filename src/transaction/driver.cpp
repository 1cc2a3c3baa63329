// doTransaction: the wait for the link, the PIN block, the request of each type, the stored row,
// the exchange and what the answer (or its absence) does to the row.
#include "transaction/driver.h"

#include <sdk.h>

#include <cstdio>
#include <cstring>

#include "comm/comm.h"
#include "core/incomplete_transaction.h"
#include "core/settings.h"
#include "core/ui_message_ids.h"
#include "core/version.h"
#include "host/host_messages.h"
#include "host/private_data.h"
#include "print/print.h"
#include "security/pinpad.h"
#include "storage/database.h"
#include "storage/status_store.h"
#include "storage/write_batch.h"
#include "trace/trace.h"
#include "transaction/answer_check.h"
#include "ui/screen.h"

namespace {

constexpr int kNoLinkMessage = UI_MSG_CONNECTION_ERROR;
// No message of the table says that the storage failed; the connection error is the one the
// customer already reads as "this transaction did not go through".
constexpr int kNotStoredMessage = UI_MSG_NOT_STORED;
constexpr int kNoticeMs = 1500;
constexpr int kPollMs = 1000;

// What goes into PrivateData before the request is built.
enum class PrivateData { None, Version, Bill, Voucher, Topup };

// The request each type sends and the parser that reads its answer.
struct Preparation {
  int type;
  PrivateData privateData;
  int (*build)(unsigned char*, int);
  int (*parse)(const unsigned char*, int);
  bool financial;        // a new row, a reverse ticket when no usable answer came
  bool reversalOwed;     // without a usable answer the reversal is sent at once
};

const Preparation kPreparations[] = {
    {TT_PURCHASE, PrivateData::Version, getPurchaseTransaction, parsePurchaseTransaction, true, true},
    {TT_PURCHASE_ID, PrivateData::Version, getPurchaseTransaction, parsePurchaseTransaction, true, true},
    {TT_BALANCE, PrivateData::Version, getBalanceTransaction, parseBalanceTransaction, false, false},
    {TT_BILL_PAYMENT, PrivateData::Bill, getPurchaseTransaction, parseBillPaymentTransaction, true, true},
    {TT_VOUCHER, PrivateData::Voucher, getVoucherTransaction, parseVoucherTransaction, true, true},
    {TT_TOPUP, PrivateData::Topup, getTopupTransaction, parseTopupTransaction, true, false},
    {TT_APPROVE, PrivateData::None, getApproveTransaction, parseApproveTransaction, false, false},
    {TT_REVERSE, PrivateData::None, getReverseTransaction, parseReverseTransaction, false, false},
    {TT_LOGON, PrivateData::None, getLogonTransaction, parseLogonTransaction, false, false},
    {TT_CONFIG, PrivateData::Version, getConfigTransaction, parseConfigTransaction, false, false},
};

// Advice and reversal answers with these codes leave the row due: recovery sends them again. 96
// (system malfunction) says the host did not process it either.
const int kRetryCodes[] = {80, 84, 90, 91, 93, 96, 97};

const Preparation* preparationOf(int type) {
  for (const Preparation& p : kPreparations)
    if (p.type == type) return &p;
  return nullptr;
}

bool isRetryCode(int code) {
  for (int c : kRetryCodes)
    if (c == code) return true;
  return false;
}

void notice(int message) {
  clearRows();
  showMessageRow(message, 2, SDK_DISP_CENTER, kNoticeMs);
}

// The elements of field 48. False when they do not fit: then nothing is sent.
bool fillPrivateData(PrivateData kind) {
  TransactionRecord& t = currentTransaction;
  std::memset(t.PrivateData, 0, sizeof t.PrivateData);
  int result = 0;
  switch (kind) {
    case PrivateData::None: return true;
    case PrivateData::Version: result = setVersionBit48(appVersionId, t.PrivateData, sizeof t.PrivateData); break;
    case PrivateData::Bill:
      result = setBillBit48(t.BillId, t.PaymentId, appVersionId, t.PrivateData, sizeof t.PrivateData);
      break;
    case PrivateData::Voucher:
      result = setVoucherBit48(t.voucherCode, appVersionId, t.PrivateData, sizeof t.PrivateData);
      break;
    case PrivateData::Topup:
      result = setTopupBit48(t.voucherCode, t.CellphonNumber, appVersionId, t.PrivateData, sizeof t.PrivateData);
      break;
  }
  return result == 0;
}

void reverseTicket() {
  TransactionRecord copy = currentTransaction;
  int result = printReverseTicket(&copy);
  TRACE("printReverseTicket ProcessCode[%s] result[%d]", copy.ProcessCode, result);
}

// No usable answer to a financial request: the ticket tells the customer, the row says a reversal
// is owed before the reversal leaves, so that a cut here still ends in a reversal. A top-up is
// never reversed; when nothing came back at all its row is closed at once.
void settleWithoutAnswer(const Preparation& p, bool nothingCame) {
  reverseTicket();
  bool owed = stepToReversalOwed();
  if (!p.reversalOwed) {
    if (nothingCame && owed) stepReversalOwedToReversed();
    return;
  }
  int reversal = doTransaction(TT_REVERSE);
  TRACE("immediate reversal result[%d] Status[%d]", reversal, currentTransaction.Status);
}

int exchangeFailed(const Preparation& p, int exchange) {
  if (exchange == RESULT_SEND_NOT_STORED) {
    notice(kNoLinkMessage);
    TRACE("doTransaction: the row could not be marked as sending; nothing was sent");
    return RESULT_NO_LINK;
  }
  if (exchange == RESULT_NO_LINK) {
    if (p.financial) {
      currentTransaction.Status = TS_STATUS_103;
      updateTransaction();
    }
    return RESULT_NO_LINK;
  }
  int r = exchange - RESULT_EXCHANGE_OFFSET;
  if (!p.financial) return r;
  TRACE("no answer: exchange[%d] type[%d] Status[%d]", exchange, p.type, currentTransaction.Status);
  // Nothing came back: the reversal is owed whatever the row managed to store, and a row the
  // storage left at "sending" or "sent" is reversed again by recovery (a second one is harmless).
  if (currentTransaction.Status == TS_REQUEST_SEND) stepSendingToSent();
  stepSentToNoAnswer();
  if (p.reversalOwed) setIncompleteTransaction(INCOMPLETE_REVERSAL_OWED);
  settleWithoutAnswer(p, true);
  return r;
}

// An answer came but the row cannot say so: nothing of it is shown, printed or advised, and what
// it may have charged is reversed at once. The row still holds an earlier step ("sending",
// "sent", or "answered" without a code), which recovery reverses again at the next start.
int outcomeNotStored(const Preparation& p) {
  TRACE("doTransaction: the outcome of type %d could not be stored; reversed, not acted on", p.type);
  currentTransaction.ResponseCode[0] = '\0';
  currentTransaction.Status = TS_REQUEST_HAVE_RESPONSE;   // an answer that was not judged
  if (p.reversalOwed) setIncompleteTransaction(INCOMPLETE_REVERSAL_OWED);
  settleWithoutAnswer(p, false);
  notice(kNotStoredMessage);   // last, so that it is what stays on the screen
  return RESULT_NOT_STORED;
}

int parseChecked(const Preparation& p, const unsigned char* request, int requestLength, const unsigned char* answer,
                 int answerLength) {
  AnswerFault fault = checkAnswer(request, requestLength, answer, answerLength);
  if (fault != ANSWER_USABLE) {
    TRACE("answer refused: %s (type %d): treated as no usable answer", answerFaultName(fault), p.type);
    // An advice or reversal row keeps the code of its own transaction's answer.
    if (p.type != TT_APPROVE && p.type != TT_REVERSE) currentTransaction.ResponseCode[0] = '\0';
    return p.type == TT_LOGON && answerFaultIsMac(fault) ? HOST_BAD_MAC : RESULT_NO_RESPONSE_CODE;
  }
  return p.parse(answer, answerLength);
}

int answered(const Preparation& p, const unsigned char* request, int requestLength, const unsigned char* answer,
             int answerLength) {
  if (p.financial) {
    bool stored = stepSentToAnswered();
    int parsed;
    {
      // The counters an approval moves (the last approved STAN) ride with the judged step.
      WriteBatch batch;
      parsed = parseChecked(p, request, requestLength, answer, answerLength);
      if (parsed >= 0) stored = stored && stepAnsweredToJudged(parsed);
      stored = batch.commit() && stored;
    }
    if (parsed >= 0) {
      if (!stored) return outcomeNotStored(p);
      setIncompleteTransaction(INCOMPLETE_ANSWERED);
      return parsed;
    }
    if (p.reversalOwed) setIncompleteTransaction(INCOMPLETE_REVERSAL_OWED);
    settleWithoutAnswer(p, false);
    return parsed;
  }
  int parsed = parseChecked(p, request, requestLength, answer, answerLength);
  if (p.type == TT_APPROVE || p.type == TT_REVERSE) {
    // An answer without a usable code settles nothing: the row stays due like a retry code.
    if (parsed < 0 || isRetryCode(parsed)) {
      TRACE("%s answered [%d]: the row stays due at Status[%d]", p.type == TT_APPROVE ? "advice" : "reversal", parsed,
            currentTransaction.Status);
      return parsed;
    }
    // Settled only once the row says so: otherwise it stays due and the customer menu stays shut
    // until recovery has stored it.
    bool stored = p.type == TT_APPROVE ? stepApprovedToAdvised() : stepReversalOwedToReversed();
    if (!stored) {
      TRACE("answer [%d] settles the row but could not be stored: it stays due", parsed);
      return RESULT_NOT_STORED;
    }
    setIncompleteTransaction(INCOMPLETE_NONE);
  }
  return parsed;
}

}  // namespace

int doTransaction(int type) {
  const Preparation* p = preparationOf(type);
  const TransactionTypeInfo* info = transactionTypeInfo(type);
  TRACE("doTransaction type[%d] %s", type, info ? info->name : "unknown");

  showMessageRow(UI_MSG_PLEASE_WAIT_LINK, 1, SDK_DISP_CENTER, 0);
  if (!waitForLink(DRIVER_LINK_WAIT_MS, kPollMs)) {
    giveUpLink();
    notice(kNoLinkMessage);
    TRACE("doTransaction: the link is not up");
    return RESULT_NO_LINK;
  }
  // Advices and reversals carry no PIN block, and after a restart their PIN is gone: asking for a
  // block there would keep a due row from ever being settled.
  if (type != TT_LOGON && type != TT_CONFIG && type != TT_APPROVE && type != TT_REVERSE) {
    TransactionRecord& t = currentTransaction;
    int result = getPinBlock(t.PAN, static_cast<int>(strnlen(t.PAN, sizeof t.PAN)), t.PIN, t.PinBlock);
    if (result != SDK_OK) {
      notice(UI_MSG_PIN_ERROR);
      TRACE("doTransaction: PIN block failed [%d]", result);
      return RESULT_PIN_FAILED;
    }
  }

  clearRows();
  if (info) showTitle(info->titleMessage, 0);
  unsigned char request[HOST_BUFFER_SIZE] = {0};
  unsigned char answer[HOST_BUFFER_SIZE] = {0};
  int requestLength = 0;
  if (p) {
    if (info && info->mti) setField(currentTransaction.MTI, info->mti);
    if (info && info->processCode) setField(currentTransaction.ProcessCode, info->processCode);
    if (!fillPrivateData(p->privateData)) {
      notice(kNoLinkMessage);
      TRACE("doTransaction: private data does not fit; nothing is sent");
      return RESULT_NO_LINK;
    }
    if (info && info->mti) currentTransaction.Status = TS_BUILD_REQUEST;
    if (p->financial) {
      // The new STAN and the row that names it are committed together, before anything leaves.
      WriteBatch batch;
      requestLength = p->build(request, sizeof request);
      // Built first so that the stored row already holds the STAN and the time a reversal names.
      if (requestLength <= 0) {
        batch.commit();
        notice(kNoLinkMessage);
        TRACE("doTransaction: no request could be built; nothing is sent");
        return RESULT_NO_LINK;
      }
      bool inserted = insertTransaction() == SDK_DB_OK;
      if (!batch.commit() || !inserted) {
        notice(kNoLinkMessage);
        TRACE("doTransaction: the row could not be stored; nothing is sent");
        return RESULT_NO_LINK;
      }
    } else {
      requestLength = p->build(request, sizeof request);
    }
    if (type == TT_BALANCE) {
      // A balance has no row: its status steps must not land on another transaction's row.
      currentTransaction.ID = 0;
    }
  }

  // The link may have gone while the request was made: a financial row must not stay behind for
  // a request that never left.
  if (!waitForLinkAgain(DRIVER_LINK_WAIT_MS, kPollMs)) {
    if (p && p->financial) {
      int deleted = deleteLastTransaction();
      TRACE("doTransaction: link lost before sending; row deleted[%d]", deleted);
    }
    notice(kNoLinkMessage);
    return RESULT_NO_LINK;
  }

  int answerLength = 0;
  int exchange = trxAction(request, requestLength, answer, &answerLength, 1, 1, info ? info->titleMessage : 0, 0, 0);
  TRACE("doTransaction: trxAction[%d] answerLength[%d]", exchange, answerLength);
  if (!p) return exchange < 1 ? exchange - RESULT_EXCHANGE_OFFSET : 0;
  if (exchange < 1) return exchangeFailed(*p, exchange);
  if (answerLength < 0 || answerLength > static_cast<int>(sizeof answer)) answerLength = 0;
  int result = answered(*p, request, requestLength, answer, answerLength);
  TRACE("doTransaction type[%d] result[%d] Status[%d]", type, result, currentTransaction.Status);
  return result;
}
