// paytool date: one answer per date, errors named per line, status 1 when any line failed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

const std::string kPaytool = std::string(PAYTERM_BINARY_DIR) + "/tools/paytool";

std::string run(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

TEST(PaytoolDate, ConvertsArgumentsAndStandardInput) {
  if (access(kPaytool.c_str(), X_OK) != 0) GTEST_SKIP() << "paytool not built";
  struct {
    std::string args, input;
    int status;
    std::string out;
  } cases[] = {
      {"to-shamsi 2025-12-07", "", 0, "1404/09/16\n"},
      {"to-gregorian 1403/12/30", "", 0, "2025-03-20\n"},
      {"to-shamsi 2041-01-01", "", 1,
       "error: 2041-01-01 is not a Gregorian date from 1900 to 2040\n"},
      {"to-gregorian 1402/12/30", "", 1,
       "error: 1402/12/30 is not a Solar Hijri date from 1300 to 1500\n"},
      {"to-shamsi 2025/12/07", "", 1,
       "error: '2025/12/07' is not a date of the form YYYY-MM-DD\n"},
      {"to-shamsi", "2024-03-20\n2024-03-19\r\n", 0, "1403/01/01\n1402/12/29\n"},
      {"to-gregorian", "1400/01/01\n1400-01-01\n1401/06/31\n", 1,
       "2021-03-21\nerror: '1400-01-01' is not a date of the form YYYY/MM/DD\n2022-09-22\n"},
      {"to-shamsi", "", 0, ""},
  };
  for (const auto& c : cases) {
    int status = -1;
    std::string out =
        run("printf '" + c.input + "' | " + kPaytool + " date " + c.args + " 2>/dev/null", status);
    EXPECT_EQ(out, c.out) << c.args;
    EXPECT_EQ(status, c.status) << c.args;
  }
  int status = -1;
  run(kPaytool + " date to-julian 2025-01-01 2>/dev/null", status);
  EXPECT_EQ(status, 2);
}

}  // namespace
