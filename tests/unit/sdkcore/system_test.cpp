// System commands, clock, timers and the terminal root of the desktop SDK.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "core/terminal.h"
#include "system/trace_limits.h"
#include "terminal_root.h"

namespace {

// Stats the host path and reports success only, so it is true for directories as well as files.
bool hostFileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Terminal paths such as /mtd0/... resolve under the test root, and a path may contain a space, as
// "a file.ini" does.
TEST(SysCmd, RunsOnlyTheTerminalsCommandsInsideTheRoot) {
  paytest::terminalRoot();
  std::ofstream(paytest::rootPath("mtd0/res/a file.ini")) << "[X]\n";
  int status = -9;
  EXPECT_EQ(sdkSysCmd("cp /mtd0/res/a file.ini /mtd0/res/copy.ini", &status), SDK_OK);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(hostFileExists(paytest::rootPath("mtd0/res/copy.ini")));
  EXPECT_EQ(sdkSysCmd("mkdir /mtd0/new dir/sub", &status), SDK_OK);
  EXPECT_TRUE(hostFileExists(paytest::rootPath("mtd0/new dir/sub")));
  EXPECT_EQ(sdkSysCmd("mv /mtd0/res/copy.ini /mtd0/res/moved.ini", &status), SDK_OK);
  EXPECT_FALSE(hostFileExists(paytest::rootPath("mtd0/res/copy.ini")));
  EXPECT_TRUE(hostFileExists(paytest::rootPath("mtd0/res/moved.ini")));
  EXPECT_EQ(sdkSysCmd("mv /mtd0/res/moved.ini /mtd0/res/copy.ini", &status), SDK_OK);
  EXPECT_EQ(sdkSysCmd("rm /mtd0/res/copy.ini", &status), SDK_OK);
  EXPECT_FALSE(hostFileExists(paytest::rootPath("mtd0/res/copy.ini")));
  // Removing a file already gone is a valid command that fails, so it returns SDK_ERR rather than
  // SDK_PARA_ERR.
  EXPECT_EQ(sdkSysCmd("rm /mtd0/res/copy.ini", &status), SDK_ERR);

  struct Refused { const char* command; };
  // Each of these must be refused: paths outside /mtd0, wildcards, climbing out with "..",
  // commands not on the terminal's list, chaining with ";", and missing operands.
  for (const Refused& r : {Refused{"ls /"}, Refused{"rm -rf /"}, Refused{"rm /mtd0/res/*"},
                           Refused{"cp /mtd0/../../etc/passwd /mtd0/x"}, Refused{"halt now"},
                           Refused{"reboot; rm /mtd0"}, Refused{"mkdir"}, Refused{"mv /mtd0/res/a"},
                           Refused{"mv /mtd0/res/a file.ini /../../tmp/x"}, Refused{"touch /mtd0/x; halt"}}) {
    // Preset to -9 so the check below proves sdkSysCmd itself wrote -1 on refusal.
    status = -9;
    EXPECT_EQ(sdkSysCmd(r.command, &status), SDK_PARA_ERR) << r.command;
    EXPECT_EQ(status, -1) << r.command;
  }
}

TEST(Clock, SetRtcMovesTheTerminalClockOnlyAndRefusesBadDates) {
  paytest::terminalRoot();
  // BCD bytes YY MM DD hh mm ss: 0x25 0x03 0x21 0x10 0x30 0x00 is 21 March 2025, 10:30:00.
  const unsigned char wanted[6] = {0x25, 0x03, 0x21, 0x10, 0x30, 0x00};
  ASSERT_EQ(sdkSetRtc(wanted), SDK_OK);
  unsigned char now[6];
  ASSERT_EQ(sdkGetRtc(now), SDK_OK);
  // Only year, month, day and hour are compared, so a few elapsed seconds cannot fail the check.
  EXPECT_EQ(0, memcmp(now, wanted, 4));   // same day and hour (seconds may have passed)
  // The set time is kept as a nonzero CLOCK OffsetSeconds in the device file.
  EXPECT_NE(termsdk::deviceValue("CLOCK", "OffsetSeconds"), "0");

  const unsigned char bad[][6] = {
      {0x25, 0x13, 0x01, 0, 0, 0},    // month 13
      {0x25, 0x02, 0x29, 0, 0, 0},    // 2025 is not a leap year
      {0x24, 0x04, 0x31, 0, 0, 0},    // April has 30 days
      {0x25, 0x01, 0x01, 0x24, 0, 0}, // hour 24
      {0x25, 0x01, 0x1A, 0, 0, 0},    // not BCD
  };
  for (const auto& b : bad) EXPECT_EQ(sdkSetRtc(b), SDK_PARA_ERR);
  // The last second of a real leap day must be accepted, in contrast to 29 February 2025 above.
  const unsigned char leap[6] = {0x24, 0x02, 0x29, 0x23, 0x59, 0x59};
  EXPECT_EQ(sdkSetRtc(leap), SDK_OK);
}

// The root runs terminal time 100 times faster than real time, so 1000 terminal ms take 10 real ms
// and realMsFor(30000) is 300.
TEST(Timers, FollowTerminalTimeAtTheTimeScale) {
  paytest::terminalRoot();   // time scale 100
  unsigned int timer = sdkTimerGetId();
  // The timer has just been created, so 1000 ms have not yet passed.
  EXPECT_EQ(sdkTimerIsEnd(timer, 1000), 0);
  sdkmSleep(1000);   // 10 ms of real time
  EXPECT_EQ(sdkTimerIsEnd(timer, 1000), 1);
  EXPECT_EQ(termsdk::realMsFor(30000), 300);
}

TEST(TerminalRoot, SeedsResourcesAndDeviceFile) {
  paytest::terminalRoot();
  char model[64], serial[64], dir[64];
  EXPECT_EQ(sdkSysGetMachineModel(model), SDK_OK);
  EXPECT_STREQ(model, "G3");
  EXPECT_EQ(sdkReadPosSn(serial), SDK_OK);
  EXPECT_STREQ(serial, "G3D000000001");
  sdkSysGetCurAppDir(dir);
  EXPECT_STREQ(dir, "/mtd0/app/");
  EXPECT_TRUE(hostFileExists(paytest::rootPath("device.ini")));
  EXPECT_FALSE(hostFileExists(paytest::rootPath("mtd0/res/CMakeLists.txt")));
  struct stat st;
  ASSERT_EQ(stat(paytest::rootPath("ped").c_str(), &st), 0);
  // 0077 masks the group and other permission bits, which must all be clear.
  EXPECT_EQ(st.st_mode & 0077, 0u) << "key slots are private to their owner";
}

// An idle terminal traces all day: without a bound the trace alone fills a terminal's storage.
TEST(Trace, RotatesAtItsSizeAndKeepsOneFileBefore) {
  paytest::terminalRoot();
  const std::string line(200, 'x');
  // There are enough 200-byte lines to fill the trace three times over, so it rotates more than
  // once, yet only trace.log.1 may survive.
  const long lines = 3 * termsdk::kTraceFileMaxBytes / 200;
  for (long i = 0; i < lines; ++i) SdkDebugTrace("SDK", "system_test.cpp", "rotation", __LINE__, "%s", line.c_str());
  SdkDebugTrace("SDK", "system_test.cpp", "rotation", __LINE__, "last line");
  struct stat current, before;
  ASSERT_EQ(stat(paytest::rootPath("trace.log").c_str(), &current), 0);
  ASSERT_EQ(stat(paytest::rootPath("trace.log.1").c_str(), &before), 0);
  EXPECT_LT(current.st_size, termsdk::kTraceFileMaxBytes);
  EXPECT_GE(before.st_size, termsdk::kTraceFileMaxBytes);
  // A line that pushes the file past the limit triggers rotation at once, so the old file
  // overshoots the limit by at most about one line.
  EXPECT_LT(before.st_size, termsdk::kTraceFileMaxBytes + 1024) << "a file is rotated at its size, not later";
  EXPECT_FALSE(hostFileExists(paytest::rootPath("trace.log.2")));
  std::ifstream in(paytest::rootPath("trace.log"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("last line"), std::string::npos) << "tracing goes on in the new file";
}

}  // namespace
