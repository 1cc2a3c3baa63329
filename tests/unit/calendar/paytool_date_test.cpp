// paytool date: one answer per date, errors named per line, status 1 when any line failed.
#include <gtest/gtest.h>

#include <string>

#include "tool_run.h"

namespace {

using paytest::paytool;
using paytest::words;

// to-shamsi reads YYYY-MM-DD and to-gregorian reads YYYY/MM/DD. With no date argument, each
// standard-input line is converted, and CR LF line ends are accepted. A bad line prints its error
// in place while the others still convert, and the status becomes 1. Empty input prints nothing
// and gives status 0.
TEST(PaytoolDate, ConvertsArgumentsAndStandardInput) {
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
    paytest::ToolRun run = paytool(words("date " + c.args), c.input);
    EXPECT_EQ(run.out, c.out) << c.args;
    EXPECT_EQ(run.status, c.status) << c.args;
  }
  // An unknown conversion gives status 2, apart from the 1 used for bad dates.
  EXPECT_EQ(paytool({"date", "to-julian", "2025-01-01"}).status, 2);
}

}  // namespace
