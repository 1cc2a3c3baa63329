// What the SDK's storage costs: a settings save writes only what changed and, when one value
// changed for another of the same length, over the old bytes with one sync, and a power cut in that
// sync leaves the old file or the new one; device.ini is parsed again only when it changed; the
// clock's offset is written only when it moved.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "core/io_counts.h"
#include "core/terminal.h"
#include "ini/ini_file.h"
#include "terminal_root.h"

namespace {

using termsdk::IniFile;
namespace io = termsdk::io;

std::string readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeHostFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc | std::ios::binary);
  out << text;
}

ino_t inodeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Dates the file a minute back, as a file written long before is.
void age(const std::string& path) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - 60;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string valueIn(const char* terminalPath, const char* section, const char* key) {
  SdkIni* h = sdkIniLoad(terminalPath);
  if (!h) return "<not loaded>";
  char value[SDK_INI_VALUE_MAX] = "<missing>";
  sdkIniGetKeyValue(h, section, key, value);
  sdkIniClose(h);
  return value;
}

constexpr const char* kFile = "/mtd0/res/cost.ini";

// [MISC] then a filler key long enough that IncompleteTransaction's value starts at byte 511, the
// last of the first sector.
std::string straddlingFile(const char* value) {
  const std::string head = "[MISC]\nPad=";
  const std::string key = "\nIncompleteTransaction=";
  size_t fill = IniFile::kSectorBytes - 1 - head.size() - key.size();
  return head + std::string(fill, 'x') + key + value + "\nLanguage=1\n";
}

struct SaveCase {
  const char* name;
  std::string before;   // the file's text
  const char* value;    // new value of [MISC] IncompleteTransaction
  long syncs;
  long filesCreated;
};

const SaveCase kSaveCases[] = {
    {"unchanged value: nothing written", "[MISC]\nIncompleteTransaction=0\nLanguage=1\n", "0", 0, 0},
    {"same length: in place, one sync", "[MISC]\nIncompleteTransaction=0\nLanguage=1\n", "1", 1, 0},
    {"longer value: whole rewrite", "[MISC]\nIncompleteTransaction=0\nLanguage=1\n", "12", 2, 1},
    {"change across a sector boundary: whole rewrite", straddlingFile("10"), "21", 2, 1},
};

TEST(StorageCost, SettingsSaveWritesOnlyWhatChangedAndInPlaceOnlyWithinOneSector) {
  paytest::terminalRoot();
  const std::string host = paytest::rootPath("mtd0/res/cost.ini");
  for (const SaveCase& c : kSaveCases) {
    SCOPED_TRACE(c.name);
    writeHostFile(host, c.before);
    const ino_t inode = inodeOf(host);
    SdkIni* h = sdkIniLoad(kFile);
    ASSERT_NE(h, nullptr);
    ASSERT_GT(sdkIniAddKeyValue(h, "MISC", "IncompleteTransaction", c.value, ""), 0);
    const io::Counts start = io::counts();
    ASSERT_EQ(sdkIniSave(h, kFile), SDK_OK);
    const io::Counts cost = io::since(start);
    sdkIniClose(h);
    EXPECT_EQ(cost.syncs, c.syncs);
    EXPECT_EQ(cost.filesCreated, c.filesCreated);
    EXPECT_EQ(inodeOf(host) == inode, c.filesCreated == 0);
    EXPECT_EQ(valueIn(kFile, "MISC", "IncompleteTransaction"), c.value);
    EXPECT_EQ(valueIn(kFile, "MISC", "Language"), "1");
  }

  // A read-only file keeps what it says, in place or not.
  writeHostFile(host, "[MISC]\nIncompleteTransaction=0\n");
  ::chmod(host.c_str(), 0400);
  SdkIni* h = sdkIniLoad(kFile);
  sdkIniAddKeyValue(h, "MISC", "IncompleteTransaction", "1", "");
  EXPECT_EQ(sdkIniSave(h, kFile), SDK_ERR);
  sdkIniClose(h);
  ::chmod(host.c_str(), 0600);
  EXPECT_EQ(readHostFile(host), "[MISC]\nIncompleteTransaction=0\n");
}

// The power cut below the process, as the database's is modelled: the write made in place has
// reached the disk in any whole-sector prefix when the power goes during its sync. Every such disk
// must hold the old file or the new one.
TEST(StorageCost, PowerCutDuringAnInPlaceSaveLeavesTheOldFileOrTheNewOne) {
  paytest::terminalRoot();
  const std::string host = paytest::rootPath("mtd0/res/cost.ini");
  const char* const kSteps[][2] = {{"0", "1"}, {"1", "2"}, {"2", "0"}};
  // The key placed at the start, in the middle of and at the end of the first sector.
  const size_t kPads[] = {0, 200, IniFile::kSectorBytes - 40};
  for (size_t pad : kPads) {
    for (const auto& step : kSteps) {
      SCOPED_TRACE("pad " + std::to_string(pad) + ": " + step[0] + " -> " + step[1]);
      const std::string old = "[MISC]\nPad=" + std::string(pad, 'x') + "\nIncompleteTransaction=" + step[0] +
                              "\nLanguage=1\n";
      writeHostFile(host, old);
      SdkIni* h = sdkIniLoad(kFile);
      ASSERT_NE(h, nullptr);
      sdkIniAddKeyValue(h, "MISC", "IncompleteTransaction", step[1], "");
      const io::Counts start = io::counts();
      ASSERT_EQ(sdkIniSave(h, kFile), SDK_OK);
      sdkIniClose(h);
      ASSERT_EQ(io::since(start).filesCreated, 0) << "expected the save in place";
      const std::string written = readHostFile(host);
      ASSERT_EQ(written.size(), old.size());

      // The bytes the save wrote over, as sectors: each may have reached the disk or not.
      size_t first = 0, last = old.size() - 1;
      while (old[first] == written[first]) ++first;
      while (old[last] == written[last]) --last;
      const size_t firstSector = first / IniFile::kSectorBytes, lastSector = last / IniFile::kSectorBytes;
      for (size_t kept = 0; kept <= lastSector - firstSector + 1; ++kept) {
        std::string disk = old;
        for (size_t s = firstSector; s < firstSector + kept; ++s) {
          size_t from = s * IniFile::kSectorBytes;
          size_t to = std::min(disk.size(), from + IniFile::kSectorBytes);
          disk.replace(from, to - from, written, from, to - from);
        }
        writeHostFile(host, disk);
        EXPECT_TRUE(disk == old || disk == written) << "sectors kept: " << kept;
        const std::string value = valueIn(kFile, "MISC", "IncompleteTransaction");
        EXPECT_TRUE(value == step[0] || value == step[1]) << value;
        EXPECT_EQ(valueIn(kFile, "MISC", "Language"), "1");
      }
    }
  }
}

TEST(StorageCost, DeviceFileIsParsedAgainOnlyWhenItChanged) {
  paytest::terminalRoot();
  const std::string host = paytest::rootPath("device.ini");
  const std::string original = readHostFile(host);
  writeHostFile(host, original + "[COST]\nPaper=1\n");
  age(host);
  io::Counts start = io::counts();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(termsdk::deviceValue("COST", "Paper", ""), "1");
  EXPECT_EQ(io::since(start).deviceReads, 1);

  // Hand edits of the same size in quick succession are each seen at once.
  for (const char* value : {"0", "1", "0"}) {
    writeHostFile(host, original + "[COST]\nPaper=" + value + "\n");
    EXPECT_EQ(termsdk::deviceValue("COST", "Paper", ""), value);
  }

  // A value set to what it already is writes nothing.
  age(host);
  start = io::counts();
  EXPECT_TRUE(termsdk::setDeviceValue("COST", "Paper", "0"));
  EXPECT_EQ(io::since(start).syncs, 0);
  writeHostFile(host, original);
}

// The clock set from every answer: the same time again writes nothing; a real move does.
TEST(StorageCost, ClockOffsetIsWrittenOnlyWhenItMovesASecondOrMore) {
  paytest::terminalRoot();
  unsigned char later[6] = {0x30, 0x06, 0x15, 0x12, 0x00, 0x00};
  io::Counts start = io::counts();
  ASSERT_EQ(sdkSetRtc(later), SDK_OK);
  EXPECT_GT(io::since(start).syncs, 0) << "a new offset is stored";
  const std::string offset = termsdk::deviceValue("CLOCK", "OffsetSeconds", "");

  // The terminal's own time handed back within the same second, as an answer stamped now is.
  bool checked = false;
  for (int attempt = 0; attempt < 5 && !checked; ++attempt) {
    unsigned char now[6];
    const time_t second = std::time(nullptr);
    ASSERT_EQ(sdkGetRtc(now), SDK_OK);
    start = io::counts();
    ASSERT_EQ(sdkSetRtc(now), SDK_OK);
    if (std::time(nullptr) != second) continue;   // the second turned over: try again
    EXPECT_EQ(io::since(start).syncs, 0);
    EXPECT_EQ(termsdk::deviceValue("CLOCK", "OffsetSeconds", ""), offset);
    checked = true;
  }
  EXPECT_TRUE(checked);
  termsdk::setDeviceValue("CLOCK", "OffsetSeconds", "0");
}

}  // namespace
