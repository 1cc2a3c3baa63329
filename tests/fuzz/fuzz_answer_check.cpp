// libFuzzer target: answer frames as a hostile or broken host may send them, through the frame
// reader and the answer check against one real purchase request. The PIN pad is replaced by a
// keyed fold of the bytes (below), so that the target can also seal a mutated answer with a MAC
// that verifies and reach the checks behind it. Besides "no crash, no read outside the frame" it
// checks that the frame reader never hands out more than arrived, and that an answer the check
// calls usable carries exactly the request's trace, terminal and merchant numbers and its answer
// type.
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/telm.h"
#include "iso8583/iso8583.h"
#include "iso8583/iso_message.h"
#include "transaction/answer_check.h"

namespace {

constexpr int kMac = 8;
const unsigned char kKey[kMac] = {0x3A, 0x91, 0x5C, 0x07, 0xE2, 0x48, 0xB6, 0x1D};

void fold(const unsigned char* data, int length, unsigned char* mac) {
  for (int i = 0; i < kMac; ++i) mac[i] = kKey[i];
  for (int i = 0; i < length; ++i) mac[i % kMac] = static_cast<unsigned char>((mac[i % kMac] ^ data[i]) * 31 + 7);
}

// The purchase request the answers are checked against, as a frame.
std::vector<unsigned char> requestFrame() {
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMessage msg;
  const struct {
    int field;
    const char* value;
  } fields[] = {{0, "0200"},         {3, "000000"},          {4, "000000150000"},
                {11, "000123"},      {41, "12345678"},       {42, "000000012345678"},
                {64, "\0\0\0\0\0\0\0\0"}};
  for (const auto& f : fields) {
    std::uint32_t n = f.field == 64 ? kMac : static_cast<std::uint32_t>(std::strlen(f.value));
    isoMsgSetField(f.field, f.value, n, msg.get());
  }
  unsigned char packed[512];
  std::uint32_t length = 0;
  if (isoMsgPack(&defs, msg.get(), packed, sizeof packed, &length) != ISO_OK) __builtin_trap();
  fold(packed, static_cast<int>(length) - kMac, packed + length - kMac);
  std::vector<unsigned char> frame(TELM_FRAME_HEADER + 2048);
  int n = telmWriteFrame(packed, length, frame.data(), static_cast<std::uint32_t>(frame.size()));
  if (n <= 0) __builtin_trap();
  frame.resize(static_cast<size_t>(n));
  return frame;
}

bool sameField(const IsoMsg& a, const IsoMsg& b, int field) {
  const char *x = nullptr, *y = nullptr;
  std::uint32_t nx = 0, ny = 0;
  if (isoMsgGetFieldLength(field, &a, &x, &nx) != ISO_OK) return false;
  if (isoMsgGetFieldLength(field, &b, &y, &ny) != ISO_OK) return false;
  return nx == ny && std::memcmp(x, y, nx) == 0;
}

void usableMatchesRequest(const std::vector<unsigned char>& request, const std::vector<unsigned char>& answer) {
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMessage sent, got;
  const unsigned char *s = nullptr, *g = nullptr;
  int ns = telmReadFrame(request.data(), static_cast<int>(request.size()), &s);
  int ng = telmReadFrame(answer.data(), static_cast<int>(answer.size()), &g);
  if (ns <= 0 || ng <= 0) __builtin_trap();
  isoMsgUnpack(&defs, s, static_cast<std::uint32_t>(ns), sent.get());
  IsoError error{};
  isoMsgUnpackEx(&defs, g, static_cast<std::uint32_t>(ng), got.get(), &error);
  for (int field : {11, 41, 42})
    if (!sameField(*sent, *got, field)) __builtin_trap();
  const char* mti = nullptr;
  std::uint32_t n = 0;
  if (isoMsgGetFieldLength(0, got.get(), &mti, &n) != ISO_OK || n != 4 || std::memcmp(mti, "0210", 4) != 0)
    __builtin_trap();
}

}  // namespace

// The PIN pad of this build.
int getMac(const unsigned char* data, int length, int, unsigned char* mac) {
  if (length < 0) __builtin_trap();
  fold(data, length, mac);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static const std::vector<unsigned char> request = requestFrame();
  if (size < 1 || size > 8192) return 0;
  const bool seal = data[0] & 1;
  std::vector<unsigned char> answer(data + 1, data + size);

  const unsigned char* message = nullptr;
  int length = telmReadFrame(answer.empty() ? nullptr : answer.data(), static_cast<int>(answer.size()), &message);
  if (length > 0 && (message != answer.data() + TELM_FRAME_HEADER ||
                     length > static_cast<int>(answer.size()) - TELM_FRAME_HEADER || length > TELM_MAX_MESSAGE))
    __builtin_trap();
  // Sealing rewrites the last 8 bytes of the announced message with the MAC of the bytes before.
  if (seal && length >= kMac) {
    unsigned char* body = answer.data() + TELM_FRAME_HEADER;
    fold(body, length - kMac, body + length - kMac);
  }
  AnswerFault fault = checkAnswer(request.data(), static_cast<int>(request.size()),
                                  answer.empty() ? nullptr : answer.data(), static_cast<int>(answer.size()));
  if (answerFaultName(fault)[0] == '?') __builtin_trap();
  if (fault == ANSWER_USABLE) usableMatchesRequest(request, answer);
  return 0;
}
