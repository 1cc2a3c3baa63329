// Everything the terminal writes into its root is its owner's alone, whatever the umask: the
// database (with its -wal and -shm, which SQLite gives the main file's mode), the settings and
// device files, printed tickets, files, copies and folders made through system commands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sdk.h>

#include <filesystem>
#include <string>

#include "core/terminal.h"
#include "db_fixture.h"

namespace {

mode_t modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Broke: every one of these followed the umask (0644 / 0755, and 0666 / 0777 under umask 000).
TEST(PrivateFiles, EverythingWrittenUnderUmask000IsOwnerOnly) {
  paytest::terminalRoot();
  const mode_t old = umask(0);
  ASSERT_EQ(loadDb(1), SDK_DB_OK);   // a new database file
  std::memset(&currentTransaction, 0, sizeof currentTransaction);
  setField(currentTransaction.MTI, "0200");
  ASSERT_EQ(insertTransaction(), SDK_DB_OK);
  ASSERT_TRUE(termsdk::setDeviceValue("SIM", "Present", "1"));
  SdkIni* ini = sdkIniLoad("/mtd0/res/new.ini");
  ASSERT_NE(ini, nullptr);
  sdkIniAddSection(ini, "A", "");
  sdkIniAddKeyValue(ini, "A", "b", "c", "");
  ASSERT_EQ(sdkIniSave(ini, "/mtd0/res/new.ini"), SDK_OK);
  sdkIniClose(ini);
  const unsigned char bytes[] = {1, 2, 3};
  ASSERT_EQ(sdkWriteFile("/mtd0/app/written.bin", bytes, 0, sizeof bytes), SDK_FILE_OK);
  int status = 0;
  ASSERT_EQ(sdkSysCmd("mkdir /mtd0/made/inner", &status), SDK_OK);
  ASSERT_EQ(sdkSysCmd("cp /mtd0/app/written.bin /mtd0/made/copy.bin", &status), SDK_OK);
  ASSERT_EQ(sdkPrintInit(), SDK_OK);
  ASSERT_EQ(sdkPrintStr("ticket", 0x00030500, 0, 0, 4), SDK_OK);
  ASSERT_EQ(sdkPrintStartNoRollBack(), SDK_OK);
  umask(old);

  const struct {
    const char* path;
    mode_t mode;
  } cases[] = {
      {"mtd0/app/DataBase.db", 0600},  {"mtd0/app/DataBase.db-wal", 0600}, {"mtd0/app/DataBase.db-shm", 0600},
      {"device.ini", 0600},            {"mtd0/res/new.ini", 0600},          {"mtd0/app/written.bin", 0600},
      {"mtd0/made", 0700},             {"mtd0/made/inner", 0700},           {"mtd0/made/copy.bin", 0600},
      {"printer", 0700},               {"mtd0", 0700},                      {"ped", 0700},
      {"", 0700},
  };
  for (const auto& c : cases) EXPECT_EQ(modeOf(paytest::rootPath(c.path)), c.mode) << c.path;
  int tickets = 0;
  for (const auto& entry : std::filesystem::directory_iterator(paytest::rootPath("printer"))) {
    ++tickets;
    EXPECT_EQ(modeOf(entry.path().string()), 0600u) << entry.path();
  }
  EXPECT_GE(tickets, 2);
}

}  // namespace
