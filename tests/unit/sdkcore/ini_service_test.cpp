// The SDK's INI service: order, lookup by index, the add/replace contract the settings code relies
// on, removal, and saves that never leave half a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "ini/ini_file.h"
#include "terminal_root.h"

namespace {

// Reads the whole file in text mode through its stream buffer.
std::string readHostFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file is truncated, so each write replaces what an earlier test or case left.
void writeHostFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
}

// The text holds a comment line, then section B before section A, and B's keys z before a. The
// answers must follow file order, not sorted order.
TEST(IniService, KeepsSectionAndKeyOrderAndAnswersByIndex) {
  paytest::terminalRoot();
  writeHostFile(paytest::rootPath("mtd0/res/order.ini"),
                "; demo\n[B]\nz=1\na = two words \n[A]\nk=v=w\n");
  // The SDK path is rooted at the terminal root: "/mtd0/res/order.ini" is the file just written at
  // rootPath("mtd0/res/order.ini").
  SdkIni* h = sdkIniLoad("/mtd0/res/order.ini");
  ASSERT_NE(h, nullptr);
  char name[SDK_INI_NAME_MAX];
  char value[SDK_INI_VALUE_MAX];
  // The comment line is not counted as a section.
  ASSERT_EQ(sdkIniGetSectionNum(h), 2);
  sdkIniGetSectionName(h, 0, name);
  EXPECT_STREQ(name, "B");
  sdkIniGetSectionName(h, 1, name);
  EXPECT_STREQ(name, "A");
  EXPECT_EQ(sdkIniGetKeyNum(h, "B"), 2);
  sdkIniGetKeyName(h, "B", 1, name);
  EXPECT_STREQ(name, "a");
  sdkIniGetKeyValue(h, "B", "a", value);
  // The spaces around the key and the value are trimmed: " two words " comes back as "two words".
  EXPECT_STREQ(value, "two words");
  sdkIniGetKeyValue(h, "A", "k", value);
  EXPECT_STREQ(value, "v=w");   // only the first '=' separates
  EXPECT_EQ(sdkIniGetSectionName(h, 2, name), SDK_PARA_ERR);
  EXPECT_EQ(sdkIniGetKeyName(h, "B", 5, name), SDK_PARA_ERR);
  std::strcpy(value, "untouched");
  EXPECT_LT(sdkIniGetKeyValue(h, "B", "missing", value), 0);
  EXPECT_STREQ(value, "untouched");   // a missing key leaves the buffer as it was
  sdkIniClose(h);
}

// Starts from a missing file, which loads as an empty handle with no sections.
TEST(IniService, AddKeyValueAnswersMissingSectionThenMissingKey) {
  paytest::terminalRoot();
  SdkIni* h = sdkIniLoad("/mtd0/res/absent-file.ini");   // a missing file is an empty one
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(sdkIniGetSectionNum(h), 0);
  // -1 answers a missing section and leaves the handle unchanged.
  EXPECT_EQ(sdkIniAddKeyValue(h, "MISC", "Language", "1", ""), -1);
  EXPECT_EQ(sdkIniGetSectionNum(h), 0);   // nothing changed
  ASSERT_EQ(sdkIniAddSection(h, "MISC", ""), SDK_OK);
  // With the section present but the key absent, the answer is -2. The next call finds the key and
  // answers a positive value, and its "0" is what is read back.
  EXPECT_EQ(sdkIniAddKeyValue(h, "MISC", "Language", "1", ""), -2);
  EXPECT_GT(sdkIniAddKeyValue(h, "MISC", "Language", "0", ""), 0);
  char value[SDK_INI_VALUE_MAX];
  sdkIniGetKeyValue(h, "MISC", "Language", value);
  EXPECT_STREQ(value, "0");
  // Removing the last key leaves the section in place with no keys. addKey then creates the key
  // with an empty value.
  EXPECT_EQ(sdkIniRemoveSectionKey(h, "MISC", "Language"), SDK_OK);
  EXPECT_EQ(sdkIniGetKeyNum(h, "MISC"), 0);
  EXPECT_EQ(sdkIniAddKey(h, "MISC", "Language", ""), SDK_OK);
  sdkIniGetKeyValue(h, "MISC", "Language", value);
  EXPECT_STREQ(value, "");
  EXPECT_EQ(sdkIniRemoveSection(h, "MISC"), SDK_OK);
  EXPECT_EQ(sdkIniGetSectionNum(h), 0);
  sdkIniClose(h);
}

// A value holding a line break wrote a line of its own choosing into the file (another key or a
// section); another control byte made the whole file unreadable at the next load.
TEST(IniService, WritersRefuseTextsAFileCannotHold) {
  paytest::terminalRoot();
  const std::string host = paytest::rootPath("mtd0/res/guarded.ini");
  const std::string before = "[MISC]\nLanguage=0\n";
  // The texts are: a line break that would write a new section and key, a carriage return, an
  // embedded NUL, and the control bytes 0x01 and ESC.
  const std::string bad[] = {"1\n[GPRS]\nGprsIp=6.6.6.6", "1\rx", std::string("1\0x", 3), "1\x01", "\x1b"};
  for (const std::string& text : bad) {
    writeHostFile(host, before);
    SdkIni* h = sdkIniLoad("/mtd0/res/guarded.ini");
    ASSERT_NE(h, nullptr);
    const char* t = text.c_str();   // a NUL ends the C text: the rest never reaches the SDK
    // For the NUL case the SDK would receive only "1", which is a valid text, so only the
    // std::string layer below is tested with it.
    if (text.find('\0') == std::string::npos) {
      EXPECT_EQ(sdkIniAddKeyValue(h, "MISC", "Language", t, ""), SDK_INI_TEXT_REFUSED);
      EXPECT_EQ(sdkIniAddKeyValue(h, "MISC", t, "1", ""), SDK_INI_TEXT_REFUSED);
      EXPECT_EQ(sdkIniAddKeyValue(h, t, "Language", "1", ""), SDK_INI_TEXT_REFUSED);
      EXPECT_EQ(sdkIniAddSection(h, t, ""), SDK_INI_TEXT_REFUSED);
      EXPECT_EQ(sdkIniAddKey(h, "MISC", t, ""), SDK_INI_TEXT_REFUSED);
    }
    // Every refused write must leave the handle as it was loaded, so saving it reproduces the
    // original text byte for byte.
    ASSERT_EQ(sdkIniSave(h, "/mtd0/res/guarded.ini"), SDK_OK);
    sdkIniClose(h);
    EXPECT_EQ(readHostFile(host), before);

    // The same refusals are checked on IniFile directly. Its put, setValue, addKey and addSection
    // take the whole std::string and return false.
    termsdk::IniFile ini = termsdk::IniFile::parse(before);
    EXPECT_FALSE(ini.put("MISC", "Language", text));
    EXPECT_FALSE(ini.put("MISC", text, "1"));
    EXPECT_FALSE(ini.put(text, "Language", "1"));
    EXPECT_FALSE(ini.setValue("MISC", "Language", text));
    EXPECT_FALSE(ini.addKey("MISC", text));
    EXPECT_FALSE(ini.addSection(text));
    EXPECT_EQ(ini.serialize(), before);
  }
  // Tabs, spaces and text beyond ASCII are values like any other.
  termsdk::IniFile ini = termsdk::IniFile::parse(before);
  // Of the characters tried, tab is the one control byte accepted. The two UTF-8 bytes after the
  // space are kept as given.
  EXPECT_TRUE(ini.put("MISC", "Name", "a\tb \xd8\xa2"));
  EXPECT_EQ(ini.value("MISC", "Name"), std::optional<std::string>("a\tb \xd8\xa2"));
}

// Replacing x rewrites its line in place and keeps both comment lines where they were. The line
// with no '=' is dropped from the saved file.
TEST(IniService, SaveReplacesTheFileWholeAndKeepsComments) {
  paytest::terminalRoot();
  std::string host = paytest::rootPath("mtd0/res/save.ini");
  writeHostFile(host, "; keep me\n[S]\n; and me\nx=1\ngarbage line\n");
  SdkIni* h = sdkIniLoad("/mtd0/res/save.ini");
  ASSERT_NE(h, nullptr);
  sdkIniAddKeyValue(h, "S", "x", "2", "");
  ASSERT_EQ(sdkIniSave(h, "/mtd0/res/save.ini"), SDK_OK);
  sdkIniClose(h);
  EXPECT_EQ(readHostFile(host), "; keep me\n[S]\n; and me\nx=2\n");
  struct stat st;
  EXPECT_NE(stat((host + ".part").c_str(), &st), 0) << "the temporary file is renamed away";
}

TEST(IniService, SaveFailureLeavesTheOldFile) {
  paytest::terminalRoot();
  std::string host = paytest::rootPath("mtd0/res/blocked.ini");
  writeHostFile(host, "[S]\nx=old\n");
  mkdir((host + ".part").c_str(), 0755);   // the temporary file cannot be made
  SdkIni* h = sdkIniLoad("/mtd0/res/blocked.ini");
  sdkIniAddKeyValue(h, "S", "x", "newer", "");   // longer: only a rewrite can save it
  // A directory at the .part path blocks the temporary file, so the save fails with SDK_ERR and
  // the file on disk keeps "x=old".
  EXPECT_EQ(sdkIniSave(h, "/mtd0/res/blocked.ini"), SDK_ERR);
  sdkIniClose(h);
  EXPECT_EQ(readHostFile(host), "[S]\nx=old\n");
}

TEST(IniService, RefusesPathsThatLeaveTheRoot) {
  paytest::terminalRoot();
  // A path whose ".." climbs above the root gets no handle, and neither does a null path.
  EXPECT_EQ(sdkIniLoad("/mtd0/../../etc/passwd"), nullptr);
  EXPECT_EQ(sdkIniLoad(nullptr), nullptr);
}

// A damaged file read as an empty one was saved back with a few keys: everything in it was gone.
TEST(IniService, RefusesADamagedFileAndKeepsItWhenTheFactoryCopyIsRestored) {
  paytest::terminalRoot();
  struct Case {
    const char* name;
    std::string text;
    bool damaged;
  };
  // The lengths are given explicitly because a literal stops at its first NUL.
  // "[MISC]\nLanguage=1\n" is 18 bytes, plus four binary bytes makes 22.
  const Case cases[] = {
      {"binary bytes", std::string("[MISC]\nLanguage=1\n\0\0\x01\x02", 22), true},
      {"text that is no INI", "this is a shopping list\nmilk\n", true},
      {"empty", "", false},
      {"comments only", "; nothing set yet\n", false},
      {"one stray line among keys", "[MISC]\nLanguage=1\nstray\n", false},
      {"CRLF and tabs", "[MISC]\r\n\tLanguage = 1\r\n", false},
  };
  for (const Case& c : cases) {
    // isDamagedText and sdkIniLoad must agree: a load gives nullptr exactly for the texts judged
    // damaged. Empty, comments-only and one stray line among keys all still load.
    EXPECT_EQ(termsdk::IniFile::isDamagedText(c.text), c.damaged) << c.name;
    std::ofstream(paytest::rootPath("mtd0/res/probe.ini"), std::ios::binary | std::ios::trunc) << c.text;
    SdkIni* h = sdkIniLoad("/mtd0/res/probe.ini");
    EXPECT_EQ(h == nullptr, c.damaged) << c.name;
    if (h) sdkIniClose(h);
  }

  // 6 bytes of "[MISC]", 2 NULs and 7 bytes of "garbage" make 15.
  const std::string damaged("[MISC]\0\0garbage", 15);
  const std::string path = paytest::rootPath("mtd0/res/setting.ini");
  // Each pass damages the file again and restores it. The first restore moves the damaged file to
  // setting.ini.damaged, and the second finds that name taken and uses setting.ini.damaged.1.
  for (const char* aside : {"setting.ini.damaged", "setting.ini.damaged.1"}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    ASSERT_EQ(sdkIniLoad("/mtd0/res/setting.ini"), nullptr);
    ASSERT_EQ(sdkIniRestoreFactory("/mtd0/res/setting.ini"), SDK_OK);
    EXPECT_EQ(readHostFile(paytest::rootPath(std::string("mtd0/res/") + aside)), damaged)
        << "an earlier damaged copy is never overwritten";
    SdkIni* h = sdkIniLoad("/mtd0/res/setting.ini");
    ASSERT_NE(h, nullptr);
    char value[SDK_INI_VALUE_MAX] = "";
    // After the restore the file loads again and holds the factory copy's MaxTransactions.
    EXPECT_GT(sdkIniGetKeyValue(h, "DATABASE", "MaxTransactions", value), 0);
    EXPECT_STREQ(value, "10000") << "the factory file is in place";
    sdkIniClose(h);
  }
  // A resource with no factory file answers SDK_ERR. A path outside mtd0/res is refused as a bad
  // parameter.
  EXPECT_EQ(sdkIniRestoreFactory("/mtd0/res/no-such-factory-file.ini"), SDK_ERR);
  EXPECT_EQ(sdkIniRestoreFactory("/mtd0/app/setting.ini"), SDK_PARA_ERR) << "only resources have a factory copy";
}

}  // namespace

