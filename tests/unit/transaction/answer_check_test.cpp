// Answers matched to their requests: a golden answer signed under the terminal's MAC key, then one
// alteration per case, each of which must be refused before any parser could read it as an
// approval, and named for the trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "../host/telm_test_support.h"
#include "host/telm.h"
#include "transaction/answer_check.h"

namespace {

using telmtest::frame;
using telmtest::kMacKey;
using telmtest::macOf;
using Fields = std::map<int, std::string>;

// The request every answer is matched against. check() packs it with no key, so field 64 keeps
// these eight placeholder characters and is not signed; the cases show that the MTI, STAN,
// terminal and merchant are what an answer is compared with.
const Fields kRequest = {{0, "0200"}, {3, "000000"}, {4, "000000120000"}, {11, "000042"},
                         {41, "12345678"}, {42, "000000987654321"}, {64, "00000000"}};
// The approval to that request: MTI 0210 for 0200, the same STAN, terminal and merchant, and
// response code 00. It has no field 64 of its own, because packed() adds it when given a key.
const Fields kGolden = {{0, "0210"}, {3, "000000"}, {4, "000000120000"}, {11, "000042"}, {37, "123456789012"},
                        {39, "00"}, {41, "12345678"}, {42, "000000987654321"}};

// The packed message of the fields; with a key, field 64 holds the MAC of all before it.
std::string packed(const Fields& fields, const std::string& macKey) {
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMessage msg;
  for (const auto& [field, value] : fields) isoMsgSetField(field, value.data(), value.size(), msg.get());
  // Eight zero bytes reserve field 64's room. The replace below then takes the last eight bytes of
  // the packed message to be field 64.
  if (!macKey.empty()) isoMsgSetField(64, "\0\0\0\0\0\0\0\0", 8, msg.get());
  unsigned char buffer[1024];
  std::uint32_t length = 0;
  EXPECT_EQ(isoMsgPack(&defs, msg.get(), buffer, sizeof buffer, &length), ISO_OK);
  std::string out(reinterpret_cast<char*>(buffer), length);
  // The MAC covers every byte before field 64. With a packed length of 100, for example, bytes 0
  // to 91 are signed and the MAC is written over bytes 92 to 99.
  if (!macKey.empty()) out.replace(length - 8, 8, macOf(macKey, out.substr(0, length - 8)));
  return out;
}

// Returns a copy of f with each change set or overwritten, then drops the field without. The
// default of -1 drops nothing, and since the erase comes last, a field that is both changed and
// dropped ends up absent.
Fields with(Fields f, std::initializer_list<std::pair<const int, std::string>> changes, int without = -1) {
  for (const auto& c : changes) f[c.first] = c.second;
  if (without >= 0) f.erase(without);
  return f;
}

class AnswerCheck : public telmtest::TelmTerminal {
 protected:
  // Only the request is framed here. The answer goes in exactly as given, so callers frame it
  // themselves, and UnreadableFrames can pass raw strings.
  AnswerFault check(const std::string& answerFrame, const Fields& request = kRequest) {
    std::string r = frame(packed(request, ""));
    return checkAnswer(reinterpret_cast<const unsigned char*>(r.data()), static_cast<int>(r.size()),
                       reinterpret_cast<const unsigned char*>(answerFrame.data()),
                       static_cast<int>(answerFrame.size()));
  }
};

TEST_F(AnswerCheck, TheGoldenAnswerAndEachAlteration) {
  const std::string golden = packed(kGolden, kMacKey);
  const std::string otherKey = telmtest::kPinKey;
  // Flips bits of one byte and leaves the MAC as it was, so the check has to catch the change
  // through the MAC. At golden.size() - 3 the flipped byte lies inside the MAC itself.
  auto changedByte = [&](size_t at, char by) {
    std::string m = golden;
    m[at] = static_cast<char>(m[at] ^ by);
    return m;
  };
  const struct {
    const char* name;
    std::string message;
    AnswerFault fault;
  } cases[] = {
      {"golden approval", golden, ANSWER_USABLE},
      {"decline", packed(with(kGolden, {{39, "51"}}), kMacKey), ANSWER_USABLE},
      {"no field 39 (the parser's -2500)", packed(with(kGolden, {}, 39), kMacKey), ANSWER_USABLE},
      {"MAC byte flipped", changedByte(golden.size() - 3, 0x01), ANSWER_BAD_MAC},
      {"MAC zeroed", golden.substr(0, golden.size() - 8) + std::string(8, '\0'), ANSWER_BAD_MAC},
      {"signed under another key", packed(kGolden, otherKey), ANSWER_BAD_MAC},
      {"a byte of the reference number changed", changedByte(golden.find("123456789012") + 5, 0x04),
       ANSWER_BAD_MAC},
      {"approval turned into 05, MAC kept", changedByte(golden.find("00" "12345678") + 1, 0x05), ANSWER_BAD_MAC},
      {"forged: no field 64", packed(kGolden, ""), ANSWER_NO_MAC},
      {"field 64 cut off the end", golden.substr(0, golden.size() - 8), ANSWER_NO_MAC},
      {"bytes after field 64", golden + "12345678", ANSWER_NO_MAC},
      {"the request echoed", packed(with(kGolden, {{0, "0200"}}), kMacKey), ANSWER_WRONG_MTI},
      {"a reversal answer", packed(with(kGolden, {{0, "0410"}}), kMacKey), ANSWER_WRONG_MTI},
      {"no field 11", packed(with(kGolden, {}, 11), kMacKey), ANSWER_NO_STAN},
      {"another STAN (a late answer)", packed(with(kGolden, {{11, "000041"}}), kMacKey), ANSWER_OTHER_STAN},
      {"no field 41", packed(with(kGolden, {}, 41), kMacKey), ANSWER_NO_TERMINAL},
      {"another terminal", packed(with(kGolden, {{41, "87654321"}}), kMacKey), ANSWER_OTHER_TERMINAL},
      {"no field 42", packed(with(kGolden, {}, 42), kMacKey), ANSWER_NO_MERCHANT},
      {"another merchant", packed(with(kGolden, {{42, "000000987654322"}}), kMacKey), ANSWER_OTHER_MERCHANT},
      {"code read as 0 by its digits", packed(with(kGolden, {{39, "0A"}}), kMacKey), ANSWER_BAD_RESPONSE_CODE},
      {"element running past the end", packed(with(kGolden, {{48, "17PAVG3QMR2022"}}), kMacKey),
       ANSWER_BAD_PRIVATE_DATA},
      {"bytes after the last element", packed(with(kGolden, {{48, "03PAVabc9"}}), kMacKey), ANSWER_BAD_PRIVATE_DATA},
  };
  // Each message is framed just before the check, so the cases alter only the message and never
  // its frame.
  for (const auto& c : cases) EXPECT_EQ(check(frame(c.message)), c.fault) << c.name;
}

TEST_F(AnswerCheck, EveryRequestTypeHasItsAnswerType) {
  const struct {
    const char* request;
    const char* answer;
  } pairs[] = {{"0200", "0210"}, {"0220", "0230"}, {"0400", "0410"}, {"0800", "0810"}};
  for (const auto& p : pairs) {
    Fields request = with(kRequest, {{0, p.request}});
    // For each type, the right answer MTI is accepted and an answer that echoes the request's MTI
    // is refused.
    EXPECT_EQ(check(frame(packed(with(kGolden, {{0, p.answer}}), kMacKey)), request), ANSWER_USABLE) << p.request;
    EXPECT_EQ(check(frame(packed(with(kGolden, {{0, p.request}}), kMacKey)), request), ANSWER_WRONG_MTI)
        << p.request;
  }
}

// Without its MAC key the terminal cannot tell a real answer from a forged one: it believes none.
TEST_F(AnswerCheck, NoAnswerIsBelievedWhenTheMacCannotBeComputed) {
  // The key file must exist under the terminal root for the removal to succeed. Without it, the
  // result must be "not computed" rather than a bad MAC.
  ASSERT_EQ(std::remove(paytest::rootPath("ped/wk01.key").c_str()), 0);
  EXPECT_EQ(check(frame(packed(kGolden, kMacKey))), ANSWER_MAC_NOT_COMPUTED);
}

TEST_F(AnswerCheck, UnreadableFrames) {
  // These strings are passed unframed, and each must be refused as a frame before any field is
  // read.
  const std::string answers[] = {"", "12", "00x5abcd", "9999" + std::string(20, '0')};
  for (const auto& a : answers) EXPECT_EQ(check(a), ANSWER_BAD_FRAME) << a;
}

// A refused MAC is named in the trace with the received bytes in hex, whatever bytes they are.
TEST_F(AnswerCheck, TheTraceNamesAWrongMacInHex) {
  std::string golden = packed(kGolden, kMacKey);
  // The eight bytes include zero, line control bytes, both sides of 0x7F/0x80 and 0xFF, so the
  // trace can only match if every byte is written in hex.
  std::string forged = golden.substr(0, golden.size() - 8) + std::string("\x00\x01\x7F\x80\xFE\xFF\x0A\x0D", 8);
  EXPECT_EQ(check(frame(forged)), ANSWER_BAD_MAC);
  EXPECT_NE(telmtest::readTrace().find("[00017F80FEFF0A0D] does not verify"), std::string::npos);
}

}  // namespace
