// paytool's key commands print what the terminal computes, in the formats operators rely on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ped/crypto.h"
#include "security/pinpad.h"

namespace {

const std::string kPaytool = std::string(PAYTERM_BINARY_DIR) + "/tools/paytool";

// Runs paytool with the arguments; returns stdout and sets the exit status.
std::string paytool(const std::string& args, int& status) {
  std::string out;
  FILE* pipe = popen((kPaytool + " " + args + " 2>/dev/null").c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

}  // namespace

TEST(PaytoolKeys, CommandsPrintKnownAnswers) {
  if (access(kPaytool.c_str(), X_OK) != 0) GTEST_SKIP() << "paytool not built";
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
    int status = -1;
    EXPECT_EQ(paytool(c.args, status), c.out) << c.args;
    EXPECT_EQ(status, c.status) << c.args;
  }
}

TEST(PaytoolKeys, DefaultKeysOfASerialNumber) {
  if (access(kPaytool.c_str(), X_OK) != 0) GTEST_SKIP() << "paytool not built";
  unsigned char a[16], b[16];
  generateDefaultKeys("G3000000123456789012", a, b);
  int status = -1;
  EXPECT_EQ(paytool("keys --serial G3000000123456789012", status),
            "A " + termsdk::crypto::toHex(a, 16) + "\nB " + termsdk::crypto::toHex(b, 16) + "\n");
  EXPECT_EQ(status, 0);
}
