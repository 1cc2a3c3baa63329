// The answers of the dialect: the steps every parser shares (frame, unpack, RRN, response code,
// clock, last approved STAN) and the step each kind of answer adds on approval.
#include <cstdio>
#include <cstdlib>

#include "calendar/calendar.h"
#include "host/private_data.h"
#include "host/telm.h"
#include "host/telm_internal.h"
#include "host/telm_parse.h"
#include "iso8583/text_helpers.h"
#include "storage/database.h"
#include "record/transaction_record.h"
#include "trace/trace.h"

namespace telm {

bool unpackAnswer(const unsigned char* answer, int answerLength, Message* m) {
  const unsigned char* message = nullptr;
  int length = telmReadFrame(answer, answerLength, &message);
  if (length < 0) return false;
  // A partly decodable answer is still read for whatever fields came through.
  IsoError error{};
  if (isoMsgUnpackEx(&m->defs, message, static_cast<std::uint32_t>(length), m->msg.get(), &error) !=
      ISO_OK) {
    TRACE("answer unpacked partly: field %d: %s\r\n", error.field, error.reason);
  }
  traceDump(m->defs, *m->msg);
  return true;
}

bool fieldText(const Message& m, int field, const char** value, std::uint32_t* length) {
  return isoMsgGetFieldLength(field, m.msg.get(), value, length) == ISO_OK;
}

int responseCodeOf(const Message& m, char* code, std::size_t codeSize) {
  if (codeSize == 0) return TELM_NO_RESPONSE;
  code[0] = '\0';
  const char* value = nullptr;
  std::uint32_t length = 0;
  if (!fieldText(m, 39, &value, &length)) return TELM_NO_RESPONSE;
  copyField(code, codeSize, value, length);
  keepDigits(code);
  // A code without a single digit is no response code: reading it as 0 would approve it.
  if (code[0] == '\0') {
    TRACE("field 39 holds no digit\r\n");
    return TELM_NO_RESPONSE;
  }
  return std::atoi(code);
}

int readResponseCode(const Message& m) {
  char code[8];
  int result = responseCodeOf(m, code, sizeof code);
  setField(currentTransaction.ResponseCode, code);
  return result;
}

void setClockFromAnswer(const Message& m) {
  const char* time = nullptr;
  const char* date = nullptr;
  std::uint32_t timeLength = 0, dateLength = 0;
  if (!fieldText(m, 12, &time, &timeLength) || !fieldText(m, 13, &date, &dateLength)) return;
  char timeText[8];
  char dateText[12];
  copyField(timeText, sizeof timeText, time, timeLength < 6 ? timeLength : 6);
  copyField(dateText, sizeof dateText, date, dateLength < 8 ? dateLength : 8);
  int result = setPosDateTime(dateText, timeText);
  TRACE("setPosDateTime[%s][%s] result[%d]\r\n", dateText, timeText, result);
}

}  // namespace telm

namespace {

using telm::Message;

enum class Extra { None, Voucher, Bill, Balance };

void readBalances(const Message& m) {
  TransactionRecord& t = currentTransaction;
  t.Balance[0] = '\0';
  t.BalanceAvailable[0] = '\0';
  const char* value = nullptr;
  std::uint32_t length = 0;
  if (!telm::fieldText(m, 54, &value, &length)) return;
  // Ledger balance in characters 1-12, one further character, available balance in 14-25; a
  // short field gives what is there.
  char part[16];
  copyField(part, sizeof part, value, length < 12 ? length : 12);
  removeLeadingZeros(part, t.Balance, sizeof t.Balance);
  if (length > 13) {
    copyField(part, sizeof part, value + 13, length - 13 < 12 ? length - 13 : 12);
    removeLeadingZeros(part, t.BalanceAvailable, sizeof t.BalanceAvailable);
  }
  TRACE("balance : %s, Balance : %s\r\n", t.Balance, t.BalanceAvailable);
}

void readExtra(Extra extra, const Message& m) {
  TransactionRecord& t = currentTransaction;
  const char* field48 = nullptr;
  std::uint32_t length = 0;
  switch (extra) {
    case Extra::None: break;
    case Extra::Voucher:
      if (telm::fieldText(m, 48, &field48, &length)) {
        extractVoucherBit48(field48, t.BillId, sizeof t.BillId, t.PaymentId, sizeof t.PaymentId,
                            t.PurchaseId, sizeof t.PurchaseId);
      }
      break;
    case Extra::Bill:
      if (telm::fieldText(m, 48, &field48, &length)) {
        extractBillBit48(field48, t.PurchaseId, sizeof t.PurchaseId);
      }
      break;
    case Extra::Balance: readBalances(m); break;
  }
}

// The parser of every card transaction's answer.
int parseCardAnswer(const char* name, Extra extra, const unsigned char* answer, int answerLength) {
  Message m;
  int result = TELM_NO_RESPONSE;
  if (telm::unpackAnswer(answer, answerLength, &m)) {
    currentTransaction.RRN[0] = '\0';
    const char* rrn = nullptr;
    std::uint32_t rrnLength = 0;
    if (telm::fieldText(m, 37, &rrn, &rrnLength)) {
      copyField(currentTransaction.RRN, sizeof currentTransaction.RRN, rrn, rrnLength);
    }
    result = telm::readResponseCode(m);
    if (result != TELM_NO_RESPONSE) {
      telm::setClockFromAnswer(m);
      if (result == 0) {
        // Re-reading the counter (mode 10 keeps it) gives the STAN this answer belongs to.
        int stan = setStanNumber(10);
        if (stan >= 0) {
          char text[16];
          std::snprintf(text, sizeof text, "%06d", stan % 1000000);
          setLastSucceedStanNumber(text);
        }
        readExtra(extra, m);
      }
    }
  } else {
    currentTransaction.ResponseCode[0] = '\0';
  }
  TRACE("************** %s : %d\r\n", name, result);
  return result;
}

// Advice and reversal answers: the response code and nothing else. The code is the follow-up's
// own; the record keeps the code of its transaction's answer.
int parseFollowUpAnswer(const char* name, const unsigned char* answer, int answerLength) {
  Message m;
  int result = TELM_NO_RESPONSE;
  if (telm::unpackAnswer(answer, answerLength, &m)) {
    char code[8];
    result = telm::responseCodeOf(m, code, sizeof code);
  }
  TRACE("************** %s : %d\r\n", name, result);
  return result;
}

}  // namespace

int parsePurchaseTransactionTELM(const unsigned char* answer, int answerLength) {
  return parseCardAnswer("parsePurchase", Extra::None, answer, answerLength);
}
int parseTopupTransactionTELM(const unsigned char* answer, int answerLength) {
  return parseCardAnswer("parseTopup", Extra::None, answer, answerLength);
}
int parseVoucherTransactionTELM(const unsigned char* answer, int answerLength) {
  return parseCardAnswer("parseVoucher", Extra::Voucher, answer, answerLength);
}
int parseBillPaymentTransactionTELM(const unsigned char* answer, int answerLength) {
  return parseCardAnswer("parseBillPayment", Extra::Bill, answer, answerLength);
}
int parseBalanceTransactionTELM(const unsigned char* answer, int answerLength) {
  return parseCardAnswer("parseBalance", Extra::Balance, answer, answerLength);
}
int parseApproveTransactionTELM(const unsigned char* answer, int answerLength) {
  return parseFollowUpAnswer("parseApprove", answer, answerLength);
}
int parseReverseTransactionTELM(const unsigned char* answer, int answerLength) {
  return parseFollowUpAnswer("parseReverse", answer, answerLength);
}
