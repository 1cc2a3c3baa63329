// The host operations the transaction driver calls: one builder and one parser per step. Each
// forwards to the dialect in use (TELM, see telm.h), so the driver never names the dialect.
// Builders write a frame into request (requestSize bytes) and return its length, 0 for none;
// parsers take the frame as received and return 0, a response code, or a negative failure.
#ifndef PAYTERM_HOST_HOST_MESSAGES_H
#define PAYTERM_HOST_HOST_MESSAGES_H

#include "host/telm.h"

#define HOST_BUFFER_SIZE 1024   // request and answer buffers of the driver
#define HOST_BAD_MAC TELM_BAD_MAC   // a logon answer whose MAC does not verify

int getPurchaseTransaction(unsigned char* request, int requestSize);
int getBalanceTransaction(unsigned char* request, int requestSize);
int getBillPaymentTransaction(unsigned char* request, int requestSize);
int getVoucherTransaction(unsigned char* request, int requestSize);
int getTopupTransaction(unsigned char* request, int requestSize);
int getApproveTransaction(unsigned char* request, int requestSize);
int getReverseTransaction(unsigned char* request, int requestSize);
int getLogonTransaction(unsigned char* request, int requestSize);
// Not offered by the dialect: no message (0).
int getConfigTransaction(unsigned char* request, int requestSize);
int getRollRequestTransaction(unsigned char* request, int requestSize);

int parsePurchaseTransaction(const unsigned char* answer, int answerLength);
int parseBalanceTransaction(const unsigned char* answer, int answerLength);
int parseBillPaymentTransaction(const unsigned char* answer, int answerLength);
int parseVoucherTransaction(const unsigned char* answer, int answerLength);
int parseTopupTransaction(const unsigned char* answer, int answerLength);
int parseApproveTransaction(const unsigned char* answer, int answerLength);
int parseReverseTransaction(const unsigned char* answer, int answerLength);
int parseLogonTransaction(const unsigned char* answer, int answerLength);
// Not offered by the dialect: TELM_NOT_AVAILABLE (91).
int parseConfigTransaction(const unsigned char* answer, int answerLength);
int parseRollRequestTransaction(const unsigned char* answer, int answerLength);

#endif
