// The host dialect TELM: the requests the terminal sends to the acquiring host and the reading of
// its answers. Every message travels as a frame: four ASCII decimal digits giving the length L of
// the packed ISO 8583 message, then the message itself, MAC in field 64.
//
// Builders read currentTransaction, config, setting and the trace counters, write the frame into
// the caller's buffer and return its length (0 when nothing could be built). Parsers take the frame
// as received and return 0 (approved), the host's response code 1..99 (declined), TELM_NO_RESPONSE
// (no usable answer: bad frame, no field 39, a logon answer of the wrong type) or TELM_BAD_MAC (a
// logon answer whose MAC does not verify). Parsers never write more into a record field than it
// holds, and never read past the frame they are given.
//
// The acquirer simulator uses the frame helpers and the track-2 rule from here so that both ends of
// the line agree on them (the field names are the codec table's).
#ifndef PAYTERM_HOST_TELM_H
#define PAYTERM_HOST_TELM_H

#include <cstddef>
#include <cstdint>

#define TELM_FRAME_HEADER 4          // the ASCII length before every message
#define TELM_MAX_MESSAGE 1024        // the largest message a parser accepts (its work buffer)
#define TELM_NO_RESPONSE (-2500)
#define TELM_BAD_MAC (-2600)
#define TELM_NOT_AVAILABLE 91        // answer of the operations this dialect does not offer

#define TELM_MTI_FINANCIAL "0200"
#define TELM_MTI_ADVICE "0220"
#define TELM_MTI_REVERSAL "0400"
#define TELM_MTI_LOGON "0800"
#define TELM_MTI_LOGON_ANSWER "0810"
#define TELM_PROCESS_CODE_LOGON "250000"

// Writes "%04d" of length and the message into frame (frameSize bytes). Returns length + 4, or 0
// when the frame does not fit or the length needs more than four digits.
int telmWriteFrame(const unsigned char* message, std::uint32_t length, unsigned char* frame,
                   std::size_t frameSize);
// Checks a received frame of receivedLength bytes: a header of four digits announcing at most
// TELM_MAX_MESSAGE bytes, no more than what arrived. On success *message points into frame and
// the announced length is returned; otherwise -1 and a trace line saying why.
int telmReadFrame(const unsigned char* frame, int receivedLength, const unsigned char** message);

// Whether the last 8 bytes of a message (the frame's content) are the MAC, under the MAC key, of
// the bytes before them. Traces why not; the received MAC in hex, the expected one never.
enum TelmMacCheck {
  TELM_MAC_VERIFIES = 0,
  TELM_MAC_MISSING,        // shorter than a MAC
  TELM_MAC_NOT_COMPUTED,   // the PIN pad could not compute it: nothing is believed
  TELM_MAC_WRONG,
};
TelmMacCheck telmCheckMac(const unsigned char* message, int length);

// The track-2 text as the host wants it: the 17th character (the separator after a 16-digit card
// number) becomes '='. Text shorter than 17 characters is left as it is. In place.
void telmNormaliseTrack2(char* track2);

// Requests (frame into request, requestSize bytes; returns the frame length or 0).
// Purchase, purchase with identifier, bill payment, voucher and top-up: MTI and processing code
// from the record, a new STAN, the record's private data in field 48.
int getFinantialTransactionTELM(unsigned char* request, int requestSize);
// Balance: amount zero, a new STAN, no field 48.
int getBalanceTransactionTELM(unsigned char* request, int requestSize);
// Advice (0220) and reversal (0400) of the stored record in currentTransaction: the STAN counter
// is kept, field 48 names the original transaction; the record itself is not changed.
int getApproveTransactionTELM(unsigned char* request, int requestSize);
int getReverseTransactionTELM(unsigned char* request, int requestSize);
// Logon (0800): a new STAN; the record is not touched.
int getNetworkTransactionTELM(unsigned char* request, int requestSize);

// Answers (answer as received, answerLength bytes).
int parsePurchaseTransactionTELM(const unsigned char* answer, int answerLength);
int parseTopupTransactionTELM(const unsigned char* answer, int answerLength);
// On approval: voucher serial into BillId, the decrypted voucher PIN into PaymentId, further text
// into PurchaseId.
int parseVoucherTransactionTELM(const unsigned char* answer, int answerLength);
// On approval: the host's display text appended to PurchaseId.
int parseBillPaymentTransactionTELM(const unsigned char* answer, int answerLength);
// Balance and BalanceAvailable from field 54 (ledger in characters 1-12, available in 14-25).
int parseBalanceTransactionTELM(const unsigned char* answer, int answerLength);
// Response code only: no RRN, no clock, no STAN.
int parseApproveTransactionTELM(const unsigned char* answer, int answerLength);
int parseReverseTransactionTELM(const unsigned char* answer, int answerLength);
// The MAC is checked before anything else is read; on approval the merchant data of field 48 goes
// into config and the three working keys of field 63 into the PIN pad (their check values into
// config, which is saved).
int parseLogonTransactionTELM(const unsigned char* answer, int answerLength);

#endif
