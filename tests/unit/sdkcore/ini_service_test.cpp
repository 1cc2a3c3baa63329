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

std::string readHostFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeHostFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
}

TEST(IniService, KeepsSectionAndKeyOrderAndAnswersByIndex) {
  paytest::terminalRoot();
  writeHostFile(paytest::rootPath("mtd0/res/order.ini"),
                "; demo\n[B]\nz=1\na = two words \n[A]\nk=v=w\n");
  SdkIni* h = sdkIniLoad("/mtd0/res/order.ini");
  ASSERT_NE(h, nullptr);
  char name[SDK_INI_NAME_MAX];
  char value[SDK_INI_VALUE_MAX];
  ASSERT_EQ(sdkIniGetSectionNum(h), 2);
  sdkIniGetSectionName(h, 0, name);
  EXPECT_STREQ(name, "B");
  sdkIniGetSectionName(h, 1, name);
  EXPECT_STREQ(name, "A");
  EXPECT_EQ(sdkIniGetKeyNum(h, "B"), 2);
  sdkIniGetKeyName(h, "B", 1, name);
  EXPECT_STREQ(name, "a");
  sdkIniGetKeyValue(h, "B", "a", value);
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

TEST(IniService, AddKeyValueAnswersMissingSectionThenMissingKey) {
  paytest::terminalRoot();
  SdkIni* h = sdkIniLoad("/mtd0/res/absent-file.ini");   // a missing file is an empty one
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(sdkIniGetSectionNum(h), 0);
  EXPECT_EQ(sdkIniAddKeyValue(h, "MISC", "Language", "1", ""), -1);
  EXPECT_EQ(sdkIniGetSectionNum(h), 0);   // nothing changed
  ASSERT_EQ(sdkIniAddSection(h, "MISC", ""), SDK_OK);
  EXPECT_EQ(sdkIniAddKeyValue(h, "MISC", "Language", "1", ""), -2);
  EXPECT_GT(sdkIniAddKeyValue(h, "MISC", "Language", "0", ""), 0);
  char value[SDK_INI_VALUE_MAX];
  sdkIniGetKeyValue(h, "MISC", "Language", value);
  EXPECT_STREQ(value, "0");
  EXPECT_EQ(sdkIniRemoveSectionKey(h, "MISC", "Language"), SDK_OK);
  EXPECT_EQ(sdkIniGetKeyNum(h, "MISC"), 0);
  EXPECT_EQ(sdkIniAddKey(h, "MISC", "Language", ""), SDK_OK);
  sdkIniGetKeyValue(h, "MISC", "Language", value);
  EXPECT_STREQ(value, "");
  EXPECT_EQ(sdkIniRemoveSection(h, "MISC"), SDK_OK);
  EXPECT_EQ(sdkIniGetSectionNum(h), 0);
  sdkIniClose(h);
}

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
  EXPECT_NE(stat((host + ".tmp").c_str(), &st), 0) << "the temporary file is renamed away";
}

TEST(IniService, SaveFailureLeavesTheOldFile) {
  paytest::terminalRoot();
  std::string host = paytest::rootPath("mtd0/res/blocked.ini");
  writeHostFile(host, "[S]\nx=old\n");
  mkdir((host + ".tmp").c_str(), 0755);   // the temporary file cannot be made
  SdkIni* h = sdkIniLoad("/mtd0/res/blocked.ini");
  sdkIniAddKeyValue(h, "S", "x", "new", "");
  EXPECT_EQ(sdkIniSave(h, "/mtd0/res/blocked.ini"), SDK_ERR);
  sdkIniClose(h);
  EXPECT_EQ(readHostFile(host), "[S]\nx=old\n");
}

TEST(IniService, RefusesPathsThatLeaveTheRoot) {
  paytest::terminalRoot();
  EXPECT_EQ(sdkIniLoad("/mtd0/../../etc/passwd"), nullptr);
  EXPECT_EQ(sdkIniLoad(nullptr), nullptr);
}

}  // namespace
