// paytool's key commands print what the terminal computes, in the formats operators rely on.
#include <gtest/gtest.h>

#include <string>

#include "bytes.h"
#include "ped/crypto.h"
#include "security/pinpad.h"
#include "tool_run.h"

namespace {

using paytest::paytool;
using paytest::words;

}  // namespace

// Each case splits its argument string into words, runs the tool, and compares both stdout and
// exit status; the args are streamed into failure messages so a failing case names itself. The
// status-2 cases are a two-byte key, odd-length data and a missing --pin; the status-1 case is a
// 12-digit PAN. Every failing case prints nothing.
TEST(PaytoolKeys, CommandsPrintKnownAnswers) {
  const std::string key = "0123456789ABCDEFFEDCBA9876543210";
  struct Case {
    std::string args;
    int status;
    std::string out;
  } cases[] = {
      {"pinblock --pan 43219876543210987 --pin 1234 --key " + key, 0, "C967C8198151A458\n"},
      {"mac --key " + key + " --data 4E6F77206973207468652074696D6520666F72206974", 0,
       "2E2B1428CC78254F\n"},
      {"kcv --key " + key, 0, "08D7B4\n"},
      {"kcv --key 0123456789abcdef", 0, "D5D44F\n"},
      {"kcv --key 0123", 2, ""},
      {"mac --key " + key + " --data 4E6", 2, ""},
      {"pinblock --pan 123456789012 --pin 1234 --key " + key, 1, ""},
      {"pinblock --pan 43219876543210987 --key " + key, 2, ""},
  };
  for (const auto& c : cases) {
    paytest::ToolRun run = paytool(words(c.args));
    EXPECT_EQ(run.out, c.out) << c.args;
    EXPECT_EQ(run.status, c.status) << c.args;
  }
}

// The expected text is built from generateDefaultKeys on the same serial, so only the output
// format is checked: "A " and then "B ", each followed by 16 bytes of hex on its own line.
TEST(PaytoolKeys, DefaultKeysOfASerialNumber) {
  unsigned char a[16], b[16];
  generateDefaultKeys("G3000000123456789012", a, b);
  paytest::ToolRun run = paytool({"keys", "--serial", "G3000000123456789012"});
  EXPECT_EQ(run.out,
            "A " + paytest::hex(a, 16) + "\nB " + paytest::hex(b, 16) + "\n");
  EXPECT_EQ(run.status, 0);
}
