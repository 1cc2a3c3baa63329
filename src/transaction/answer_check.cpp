// Matching an answer to its request. Both frames are unpacked with the dialect's field table; the
// check reads values only and changes nothing, so a refused answer leaves every record as it was.
#include "transaction/answer_check.h"

#include <cstdint>
#include <cstring>

#include "host/private_data.h"
#include "host/telm.h"
#include "iso8583/iso8583.h"
#include "trace/trace.h"

namespace {

constexpr int kMacLength = 8;
constexpr int kMtiLength = 4;

struct Unpacked {
  IsoDefs defs;
  IsoMsg msg;
  const unsigned char* message = nullptr;
  int messageLength = 0;
  bool readable = false;
  Unpacked(const unsigned char* frame, int length) {
    initIsoDefsTELM(&defs);
    isoMsgInit(nullptr, 0, &msg);
    messageLength = telmReadFrame(frame, length, &message);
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

// Field 64 must be there and be what the MAC check compares: the message's last 8 bytes.
bool macIsLast(const Unpacked& answer) {
  const char* mac = nullptr;
  std::uint32_t length = 0;
  return answer.field(64, &mac, &length) && length == kMacLength && answer.messageLength >= kMacLength &&
         std::memcmp(mac, answer.message + answer.messageLength - kMacLength, kMacLength) == 0;
}

AnswerFault macFault(const Unpacked& answer) {
  if (!macIsLast(answer)) return ANSWER_NO_MAC;
  switch (telmCheckMac(answer.message, answer.messageLength)) {
    case TELM_MAC_VERIFIES: return ANSWER_USABLE;
    case TELM_MAC_MISSING: return ANSWER_NO_MAC;
    case TELM_MAC_NOT_COMPUTED: return ANSWER_MAC_NOT_COMPUTED;
    case TELM_MAC_WRONG: return ANSWER_BAD_MAC;
  }
  return ANSWER_BAD_MAC;
}

// The fields every answer echoes from its request, and the fault when one is missing or differs.
struct Echo {
  int field;
  AnswerFault missing;
  AnswerFault other;
};
const Echo kEchoes[] = {
    {11, ANSWER_NO_STAN, ANSWER_OTHER_STAN},
    {41, ANSWER_NO_TERMINAL, ANSWER_OTHER_TERMINAL},
    {42, ANSWER_NO_MERCHANT, ANSWER_OTHER_MERCHANT},
};

AnswerFault echoFault(const Unpacked& request, const Unpacked& answer, const Echo& echo) {
  const char *want = nullptr, *got = nullptr;
  std::uint32_t wantLength = 0, gotLength = 0;
  if (!answer.field(echo.field, &got, &gotLength)) return echo.missing;
  // A request without the field cannot be matched on it: no answer may then claim to match.
  if (!request.field(echo.field, &want, &wantLength)) return echo.other;
  return wantLength == gotLength && std::memcmp(want, got, wantLength) == 0 ? ANSWER_USABLE : echo.other;
}

struct FaultName {
  AnswerFault fault;
  const char* name;
};
const FaultName kFaultNames[] = {
    {ANSWER_USABLE, "usable"},
    {ANSWER_BAD_FRAME, "unreadable frame"},
    {ANSWER_NO_MAC, "no MAC in field 64"},
    {ANSWER_MAC_NOT_COMPUTED, "MAC could not be computed"},
    {ANSWER_BAD_MAC, "MAC does not verify"},
    {ANSWER_WRONG_MTI, "wrong MTI"},
    {ANSWER_NO_STAN, "no STAN (field 11)"},
    {ANSWER_OTHER_STAN, "other STAN (field 11)"},
    {ANSWER_NO_TERMINAL, "no terminal number (field 41)"},
    {ANSWER_OTHER_TERMINAL, "other terminal number (field 41)"},
    {ANSWER_NO_MERCHANT, "no merchant number (field 42)"},
    {ANSWER_OTHER_MERCHANT, "other merchant number (field 42)"},
    {ANSWER_BAD_RESPONSE_CODE, "unknown response code"},
    {ANSWER_BAD_PRIVATE_DATA, "field 48 does not parse"},
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* answerFaultName(AnswerFault fault) {
  for (const FaultName& n : kFaultNames)
    if (n.fault == fault) return n.name;
  return "?";
}

bool answerFaultIsMac(AnswerFault fault) {
  return fault == ANSWER_NO_MAC || fault == ANSWER_MAC_NOT_COMPUTED || fault == ANSWER_BAD_MAC;
}

AnswerFault checkAnswer(const unsigned char* request, int requestLength, const unsigned char* answer,
                        int answerLength) {
  Unpacked sent(request, requestLength);
  Unpacked got(answer, answerLength);
  if (!got.readable) return ANSWER_BAD_FRAME;
  // Nothing of an answer is believed before its MAC, not even its type.
  AnswerFault mac = macFault(got);
  if (mac != ANSWER_USABLE) return mac;

  // The answer type is the request type with its third digit one higher: 0200 -> 0210.
  const char *mti = nullptr, *requestMti = nullptr;
  std::uint32_t mtiLength = 0, requestMtiLength = 0;
  got.field(0, &mti, &mtiLength);
  if (!sent.readable || !sent.field(0, &requestMti, &requestMtiLength) || requestMtiLength != kMtiLength) {
    TRACE("checkAnswer: the request itself cannot be read\r\n");
    return ANSWER_BAD_FRAME;
  }
  char expected[kMtiLength + 1];
  std::memcpy(expected, requestMti, kMtiLength);
  expected[kMtiLength] = '\0';
  expected[2] = static_cast<char>(expected[2] + 1);
  if (mtiLength != kMtiLength || std::memcmp(mti, expected, kMtiLength) != 0) {
    TRACE("checkAnswer: wrong MTI [%.*s], expected [%s]\r\n", static_cast<int>(mtiLength < 8 ? mtiLength : 8), mti,
          expected);
    return ANSWER_WRONG_MTI;
  }
  for (const Echo& echo : kEchoes) {
    AnswerFault fault = echoFault(sent, got, echo);
    if (fault != ANSWER_USABLE) return fault;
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
