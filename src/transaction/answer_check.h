// Whether a host answer belongs to the request it is read for, before any parser takes a value
// from it: the answer's message type must be the request's answer type, the trace number and the
// terminal number (when the answer carries them) must be the request's, a response code must be
// two digits, and private data must be whole tagged elements. A late answer to an earlier request
// on the same link, another terminal's answer or a garbled one is then never read as an approval.
#ifndef PAYTERM_TRANSACTION_ANSWER_CHECK_H
#define PAYTERM_TRANSACTION_ANSWER_CHECK_H

enum AnswerFault {
  ANSWER_USABLE = 0,
  ANSWER_BAD_FRAME,          // not a frame, or no message type could be read
  ANSWER_WRONG_MTI,          // not the answer type of the request
  ANSWER_OTHER_STAN,         // field 11 differs from the request's
  ANSWER_OTHER_TERMINAL,     // field 41 differs from the request's
  ANSWER_BAD_RESPONSE_CODE,  // field 39 present but not two digits
  ANSWER_BAD_PRIVATE_DATA,   // field 48 present but not whole tagged elements
};

// request and answer are frames as sent and as received.
AnswerFault checkAnswer(const unsigned char* request, int requestLength, const unsigned char* answer,
                        int answerLength);
// "wrong MTI", "other STAN", ...
const char* answerFaultName(AnswerFault fault);
// True when text is a run of whole tagged elements (two digits 01-99, a three-character tag, that
// many characters of value) that ends exactly at its end.
bool wholeTaggedElements(const char* text, unsigned length);

#endif
