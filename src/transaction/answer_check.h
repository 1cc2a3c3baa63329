// Whether a host answer can be trusted and belongs to the request it is read for, before any
// parser takes a value from it: its MAC (field 64, the last 8 bytes) must verify under the MAC
// key, its message type must be the request's answer type, the trace, terminal and merchant
// numbers (fields 11, 41, 42) must be there and be the request's, a response code must be two
// digits, and private data must be whole tagged elements. A forged or altered answer, a late
// answer to an earlier request on the same link or another terminal's answer is then never read
// as an approval.
#ifndef PAYTERM_TRANSACTION_ANSWER_CHECK_H
#define PAYTERM_TRANSACTION_ANSWER_CHECK_H

enum AnswerFault {
  ANSWER_USABLE = 0,
  ANSWER_BAD_FRAME,          // not a frame, or no message type could be read
  ANSWER_NO_MAC,             // field 64 missing, or not the last 8 bytes
  ANSWER_MAC_NOT_COMPUTED,   // the PIN pad could not compute the MAC to compare
  ANSWER_BAD_MAC,            // field 64 does not verify
  ANSWER_WRONG_MTI,          // not the answer type of the request
  ANSWER_NO_STAN,            // field 11 missing
  ANSWER_OTHER_STAN,         // field 11 differs from the request's
  ANSWER_NO_TERMINAL,        // field 41 missing
  ANSWER_OTHER_TERMINAL,     // field 41 differs from the request's
  ANSWER_NO_MERCHANT,        // field 42 missing
  ANSWER_OTHER_MERCHANT,     // field 42 differs from the request's
  ANSWER_BAD_RESPONSE_CODE,  // field 39 present but not two digits
  ANSWER_BAD_PRIVATE_DATA,   // field 48 present but not whole tagged elements
};

// request and answer are frames as sent and as received.
AnswerFault checkAnswer(const unsigned char* request, int requestLength, const unsigned char* answer,
                        int answerLength);
// "MAC does not verify", "other STAN", ...
const char* answerFaultName(AnswerFault fault);
// True for the faults of the answer's MAC.
bool answerFaultIsMac(AnswerFault fault);

#endif
