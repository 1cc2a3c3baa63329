// paytool messages check: finds the numbers the code refers to and names every missing text.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kPaytool = std::string(PAYTERM_BINARY_DIR) + "/tools/paytool";

std::string run(const std::string& args, int& status) {
  std::string out;
  FILE* pipe = popen((kPaytool + " " + args + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

TEST(PaytoolMessages, ShippedFilesCoverTheApplication) {
  if (access(kPaytool.c_str(), X_OK) != 0) GTEST_SKIP() << "paytool not built";
  int status = -1;
  std::string out = run("messages check", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out.find("missing:"), std::string::npos) << out;
  EXPECT_EQ(out.find("wide:"), std::string::npos) << out;  // every text fits its row
}

TEST(PaytoolMessages, NamesEachMissingTextAndFails) {
  if (access(kPaytool.c_str(), X_OK) != 0) GTEST_SKIP() << "paytool not built";
  char pattern[] = "/tmp/paytool-messages-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path dir = pattern;
  fs::create_directories(dir / "src/ui");
  fs::create_directories(dir / "root/mtd0/res");
  std::ofstream(dir / "src/ui/screen.cpp")
      << "void f(char* out) {\n"
      << "  getUiMessage(52, out);\n"
      << "  getUiMessageIn( 400 , 0, out);\n"
      << "  getUiMessage(number, out);  // not a literal: not counted\n"
      << "  showLabelValueRow(52, 12, 2, 0); sdkDispFillRowRam(77, out, 11);\n"
      << "}\n"
      << "// uimsg: 7, 8\n"
      << "enum { UI_MSG_FAR = 401, UI_MSG_KNOWN = 52 };\n";
  std::ofstream(dir / "root/mtd0/res/uimsg.ini")
      << "[52]\nFarsi=رمز\nEnglish=Please enter the PIN of your card now\n[7]\nFarsi=هفت\n[8]\nFarsi=\nEnglish=\n";
  std::ofstream rc(dir / "root/mtd0/res/rcmsg.ini");
  for (int code = 0; code < 99; ++code) rc << "[" << code << "]\nFarsi=متن\nEnglish=Text\n";
  rc.close();

  int status = -1;
  std::string out =
      run("messages check --root " + (dir / "root").string() + " --src " + (dir / "src").string(),
          status);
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
  if (out.find("note: no display font") == std::string::npos) {
    EXPECT_NE(out.find("wide: uimsg.ini [52] English"), std::string::npos) << out;
  }
  EXPECT_EQ(out.find("wide: uimsg.ini [52] Farsi"), std::string::npos) << out;
  EXPECT_EQ(out.find("[98]"), std::string::npos) << out;
  fs::remove_all(dir);
}

}  // namespace
