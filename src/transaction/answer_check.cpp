// Matching an answer to its request. Both frames are unpacked with the dialect's field table; the
// check reads values only and changes nothing, so a refused answer leaves every record as it was.
#include "transaction/answer_check.h"

#include <cstdint>
#include <cstring>

#include "host/telm.h"
#include "iso8583/iso8583.h"
#include "trace/trace.h"

namespace {

struct Unpacked {
  IsoDefs defs;
  IsoMsg msg;
  bool readable = false;
  Unpacked(const unsigned char* frame, int length) {
    initIsoDefsTELM(&defs);
    isoMsgInit(nullptr, 0, &msg);
    const unsigned char* message = nullptr;
    int messageLength = telmReadFrame(frame, length, &message);
    if (messageLength <= 0) return;
    // A partly decoded message still counts: the parsers read what came through.
    IsoError error{};
    isoMsgUnpackEx(&defs, message, static_cast<std::uint32_t>(messageLength), &msg, &error);
    readable = isoMsgHasField(0, &msg);
  }
  ~Unpacked() { isoMsgFree(&msg); }
  Unpacked(const Unpacked&) = delete;
  Unpacked& operator=(const Unpacked&) = delete;

  bool field(int index, const char** value, std::uint32_t* length) const {
    return isoMsgGetFieldLength(index, &msg, value, length) == ISO_OK;
  }
};

bool sameField(const Unpacked& request, const Unpacked& answer, int index) {
  const char *want = nullptr, *got = nullptr;
  std::uint32_t wantLength = 0, gotLength = 0;
  if (!answer.field(index, &got, &gotLength) || !request.field(index, &want, &wantLength)) return true;
  return wantLength == gotLength && std::memcmp(want, got, wantLength) == 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool wholeTaggedElements(const char* text, unsigned length) {
  unsigned at = 0;
  while (at < length) {
    if (length - at < 5 || !isDigit(text[at]) || !isDigit(text[at + 1])) return false;
    unsigned valueLength = static_cast<unsigned>((text[at] - '0') * 10 + (text[at + 1] - '0'));
    if (valueLength == 0 || valueLength > length - at - 5) return false;
    at += 5 + valueLength;
  }
  return true;
}

const char* answerFaultName(AnswerFault fault) {
  switch (fault) {
    case ANSWER_USABLE: return "usable";
    case ANSWER_BAD_FRAME: return "unreadable frame";
    case ANSWER_WRONG_MTI: return "wrong MTI";
    case ANSWER_OTHER_STAN: return "other STAN";
    case ANSWER_OTHER_TERMINAL: return "other terminal";
    case ANSWER_BAD_RESPONSE_CODE: return "unknown response code";
    case ANSWER_BAD_PRIVATE_DATA: return "field 48 does not parse";
  }
  return "?";
}

AnswerFault checkAnswer(const unsigned char* request, int requestLength, const unsigned char* answer,
                        int answerLength) {
  Unpacked sent(request, requestLength);
  Unpacked got(answer, answerLength);
  if (!got.readable) return ANSWER_BAD_FRAME;

  // The answer type is the request type with its third digit one higher: 0200 -> 0210.
  const char *mti = nullptr, *requestMti = nullptr;
  std::uint32_t mtiLength = 0, requestMtiLength = 0;
  got.field(0, &mti, &mtiLength);
  if (!sent.readable || !sent.field(0, &requestMti, &requestMtiLength) || requestMtiLength != 4) {
    TRACE("checkAnswer: the request itself cannot be read\r\n");
    return ANSWER_BAD_FRAME;
  }
  char expected[5];
  std::memcpy(expected, requestMti, 4);
  expected[4] = '\0';
  expected[2] = static_cast<char>(expected[2] + 1);
  if (mtiLength != 4 || std::memcmp(mti, expected, 4) != 0) {
    TRACE("checkAnswer: wrong MTI [%.*s], expected [%s]\r\n", static_cast<int>(mtiLength < 8 ? mtiLength : 8), mti,
          expected);
    return ANSWER_WRONG_MTI;
  }
  if (!sameField(sent, got, 11)) {
    TRACE("checkAnswer: the answer carries another STAN\r\n");
    return ANSWER_OTHER_STAN;
  }
  if (!sameField(sent, got, 41)) {
    TRACE("checkAnswer: the answer carries another terminal number\r\n");
    return ANSWER_OTHER_TERMINAL;
  }
  const char* value = nullptr;
  std::uint32_t length = 0;
  if (got.field(39, &value, &length) && (length != 2 || !isDigit(value[0]) || !isDigit(value[1]))) {
    TRACE("checkAnswer: unknown response code of %u characters\r\n", length);
    return ANSWER_BAD_RESPONSE_CODE;
  }
  if (got.field(48, &value, &length) && !wholeTaggedElements(value, length)) {
    TRACE("checkAnswer: field 48 of %u characters does not parse\r\n", length);
    return ANSWER_BAD_PRIVATE_DATA;
  }
  return ANSWER_USABLE;
}
