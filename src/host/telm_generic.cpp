// The driver's host operations, each forwarding to the TELM dialect.
#include "host/host_messages.h"
#include "host/telm_internal.h"
#include "trace/trace.h"

// Purchase, bill payment, voucher and top-up share one builder, which takes MTI and processing
// code from currentTransaction, so the record must describe the operation before the call.
int getPurchaseTransaction(unsigned char* request, int requestSize) {
  return getFinantialTransactionTELM(request, requestSize);
}
int getBalanceTransaction(unsigned char* request, int requestSize) {
  return getBalanceTransactionTELM(request, requestSize);
}
int getBillPaymentTransaction(unsigned char* request, int requestSize) {
  return getFinantialTransactionTELM(request, requestSize);
}
int getVoucherTransaction(unsigned char* request, int requestSize) {
  return getFinantialTransactionTELM(request, requestSize);
}
int getTopupTransaction(unsigned char* request, int requestSize) {
  return getFinantialTransactionTELM(request, requestSize);
}
int getApproveTransaction(unsigned char* request, int requestSize) {
  return getApproveTransactionTELM(request, requestSize);
}
int getReverseTransaction(unsigned char* request, int requestSize) {
  return getReverseTransactionTELM(request, requestSize);
}
// The logon request is the dialect's network message (0800).
int getLogonTransaction(unsigned char* request, int requestSize) {
  return getNetworkTransactionTELM(request, requestSize);
}
// Returning 0 tells the driver there is no message to send; the buffer is left untouched.
int getConfigTransaction(unsigned char*, int) {
  TRACE("no configuration message in this dialect\r\n");
  return 0;
}
// Like the configuration request: traced, and no frame.
int getRollRequestTransaction(unsigned char*, int) {
  TRACE("no paper-roll message in this dialect\r\n");
  return 0;
}

// Parsers return 0 on approval, the host's response code when declined, or a negative TELM code.
int parsePurchaseTransaction(const unsigned char* answer, int answerLength) {
  return parsePurchaseTransactionTELM(answer, answerLength);
}
int parseBalanceTransaction(const unsigned char* answer, int answerLength) {
  return parseBalanceTransactionTELM(answer, answerLength);
}
int parseBillPaymentTransaction(const unsigned char* answer, int answerLength) {
  return parseBillPaymentTransactionTELM(answer, answerLength);
}
int parseVoucherTransaction(const unsigned char* answer, int answerLength) {
  return parseVoucherTransactionTELM(answer, answerLength);
}
int parseTopupTransaction(const unsigned char* answer, int answerLength) {
  return parseTopupTransactionTELM(answer, answerLength);
}
int parseApproveTransaction(const unsigned char* answer, int answerLength) {
  return parseApproveTransactionTELM(answer, answerLength);
}
int parseReverseTransaction(const unsigned char* answer, int answerLength) {
  return parseReverseTransactionTELM(answer, answerLength);
}
// Besides the response code, this parser checks the MAC and may store merchant data and working
// keys.
int parseLogonTransaction(const unsigned char* answer, int answerLength) {
  return parseLogonTransactionTELM(answer, answerLength);
}
// The driver gets 91, the code this dialect uses for operations it does not offer, without the
// answer being read.
int parseConfigTransaction(const unsigned char*, int) { return TELM_NOT_AVAILABLE; }
int parseRollRequestTransaction(const unsigned char*, int) { return TELM_NOT_AVAILABLE; }
