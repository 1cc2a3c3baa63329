// paytool messages check: finds the numbers the code refers to and names every missing text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"
#include "tool_run.h"

namespace fs = std::filesystem;

namespace {

// paytool's report as a person reads it: both streams.
std::string run(const std::string& args, int& status) {
  // The argument string is split into words, and all() joins both output streams into one report.
  paytest::ToolRun run = paytest::paytool(paytest::words(args));
  status = run.status;
  return run.all();
}

// With no paths given, the tool checks the shipped sources and message files; exit status 0 and no
// "missing:" line mean every referenced text exists.
TEST(PaytoolMessages, ShippedFilesCoverTheApplication) {
  int status = -1;
  std::string out = run("messages check", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("missing:"), std::string::npos) << out;
  EXPECT_EQ(out.find("wide:"), std::string::npos) << out;  // every text fits its row
}

TEST(PaytoolMessages, NamesEachMissingTextAndFails) {
  paytest::TempDir temp("paytool-messages");
  fs::path dir = temp.path();
  fs::create_directories(dir / "src/ui");
  fs::create_directories(dir / "root/mtd0/res");
  // Numbers counted here: 52 through getUiMessage, 400 through getUiMessageIn even with spaces, 12
  // as the second argument of showLabelValueRow, 7 and 8 from the "uimsg:" comment, and 401 from
  // the UI_MSG_ enum. The 77 passed to sdkDispFillRowRam is not counted.
  std::ofstream(dir / "src/ui/screen.cpp")
      << "void f(char* out) {\n"
      << "  getUiMessage(52, out);\n"
      << "  getUiMessageIn( 400 , 0, out);\n"
      << "  getUiMessage(number, out);  // not a literal: not counted\n"
      << "  showLabelValueRow(52, 12, 2, 0); sdkDispFillRowRam(77, out, 11);\n"
      << "}\n"
      << "// uimsg: 7, 8\n"
      << "enum { UI_MSG_FAR = 401, UI_MSG_KNOWN = 52 };\n";
  // Entry 52 is complete, 7 lacks English, and 8 has both keys with empty values, which still
  // count as missing.
  std::ofstream(dir / "root/mtd0/res/uimsg.ini")
      << "[52]\nFarsi=رمز\nEnglish=Please enter the PIN of your card now\n[7]\nFarsi=هفت\n[8]\nFarsi=\nEnglish=\n";
  std::ofstream rc(dir / "root/mtd0/res/rcmsg.ini");
  // Codes 0 to 98 are filled, so only code 99 should be reported for the response-code file.
  for (int code = 0; code < 99; ++code) rc << "[" << code << "]\nFarsi=متن\nEnglish=Text\n";
  rc.close();

  int status = -1;
  std::string out =
      run("messages check --root " + (dir / "root").string() + " --src " + (dir / "src").string(),
          status);
  // Any missing text makes the tool exit with status 1.
  EXPECT_EQ(status, 1) << out;
  for (const char* expected :
       {"missing: uimsg.ini [7] English, used at src/ui/screen.cpp:7",
        "missing: uimsg.ini [12] Farsi, used at src/ui/screen.cpp:5",
        "missing: uimsg.ini [8] Farsi", "missing: uimsg.ini [8] English",
        "missing: uimsg.ini [400] is past the table",
        "missing: uimsg.ini [401] is past the table",
        "missing: rcmsg.ini [99] Farsi",
        "missing: rcmsg.ini [99] English"}) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
  }
  EXPECT_EQ(out.find("missing: uimsg.ini [52]"), std::string::npos) << out;
  EXPECT_EQ(out.find("[77]"), std::string::npos) << out;  // not a message helper
  // The width check needs a display font; when the tool reports that none is found, the long
  // English text of entry 52 cannot be flagged as wide.
  if (out.find("note: no display font") == std::string::npos) {
    EXPECT_NE(out.find("wide: uimsg.ini [52] English"), std::string::npos) << out;
  }
  EXPECT_EQ(out.find("wide: uimsg.ini [52] Farsi"), std::string::npos) << out;
  // Code 98 is present in both languages, so it is never named.
  EXPECT_EQ(out.find("[98]"), std::string::npos) << out;
}

}  // namespace
