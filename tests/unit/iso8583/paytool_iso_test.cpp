// paytool iso as its users run it: the real binary, its output and its exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iso_test_util.h"
#include "tool_run.h"

namespace {
using namespace isotest;

using paytest::paytool;
using paytest::ToolRun;

// 0210 with fields 3, 39 and 64 (bitmap bits 3 | 39 | 64).
const std::string RESPONSE = "0210" + bytes({0x20, 0, 0, 0, 0x02, 0, 0, 0x01}) + "000000" "00" +
                             bytes({0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70, 0x81});

// Round trip through the binary: encode must produce exactly `RESPONSE` as hex, and decode must
// give back the same fields as one JSON line. The binary field 64 is shown as hex.
TEST(PaytoolIso, EncodeMatchesHandBuiltBytesAndDecodeGivesTheFieldsBack) {
  ToolRun encoded = paytool({"iso", "encode", "0=0210", "3=000000", "39=00", "64=1A2B3C4D5E6F7081"});
  ASSERT_EQ(encoded.status, 0) << encoded.err;
  EXPECT_EQ(encoded.out, hex(RESPONSE) + "\n");

  ToolRun framed = paytool({"iso", "encode", "--frame", "0=0210", "3=000000", "39=00",
                        "64=1A2B3C4D5E6F7081"});
  ASSERT_EQ(framed.status, 0) << framed.err;
  // The frame header is the decimal length of the message: 4 (MTI) + 8 (bitmap) + 6 + 2 + 8 = 28,
  // written as "0028".
  EXPECT_EQ(framed.out, hex("0028" + RESPONSE) + "\n");

  const std::string json = "{\"0\":\"0210\",\"3\":\"000000\",\"39\":\"00\",\"64\":\"1A2B3C4D5E6F7081\"}\n";
  EXPECT_EQ(paytool({"iso", "decode", hex(RESPONSE)}).out, json);
  // The framed hex is fed on stdin with its trailing newline, so decode must accept that newline.
  EXPECT_EQ(paytool({"iso", "decode", "--frame"}, framed.out).out, json);  // hex on stdin
}

TEST(PaytoolIso, DecodeEscapesTextForJson) {
  IsoMessage msg;
  // A quote, a backslash, a control character, Persian text and a byte that is not UTF-8.
  ASSERT_EQ(set(*msg, {{0, "0210"}, {48, "a\"b\\c\x01 \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 \xff"}}),
            ISO_OK);
  int result = -1;
  std::string packed = pack(*msg, &result);
  ASSERT_EQ(result, ISO_OK);
  ToolRun run = paytool({"iso", "decode", hex(packed)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "{\"0\":\"0210\",\"48\":\"a\\\"b\\\\c\\u0001 \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 "
                     "\\u00ff\"}\n");
}

// One refused invocation: its arguments, its stdin, and a phrase the error output must contain.
struct Refusal {
  std::vector<std::string> args;
  std::string input;
  const char* mentions;  // what stderr must name
};

// In every case the run must exit with 1, print nothing on stdout and name the cause on stderr.
// The cases cover a message one byte short, one byte extra, a header of 29 against 28 bytes, a
// header that is not decimal, bad or odd hex, and two fields encode rejects.
TEST(PaytoolIso, RefusesWhatTheCodecRefusesWithStatus1) {
  const Refusal cases[] = {
      {{"iso", "decode", hex(RESPONSE.substr(0, RESPONSE.size() - 1))}, "", "field 64"},
      {{"iso", "decode", hex(RESPONSE + "X")}, "", "left over"},
      {{"iso", "decode", "--frame", hex("0029" + RESPONSE)}, "", "frame header says 29"},
      {{"iso", "decode", "--frame", hex("00a6" + RESPONSE)}, "", "not 4 digits"},
      {{"iso", "decode", "0G"}, "", "not a hex digit"},
      {{"iso", "decode"}, "303", "odd number"},
      {{"iso", "encode", "0=0200", "41=123456789"}, "", "field 41"},
      {{"iso", "encode", "0=0200", "70=1"}, "", "field 70"},
  };
  for (const Refusal& c : cases) {
    // Labels any failure with the case's last argument, or with "decode" when the input comes from
    // stdin.
    SCOPED_TRACE(c.args.back());
    ToolRun run = paytool(c.args, c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
  }
}

}  // namespace
