// The support menu's management-server addresses, driven key by key: each value lands in
// mnginit.ini as it is confirmed, the client's copy follows only when all four are in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/settings.h"
#include "input/events.h"
#include "menus/support_menu.h"
#include "terminal_root.h"
#include "tms/tms.h"

namespace {

namespace in = termsdk::input;
namespace fs = std::filesystem;

std::string readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// E Enter, C Cancel, B Backspace, digits as they are.
std::vector<in::Event> keys(const std::string& k) {
  std::vector<in::Event> out;
  for (char c : k)
    out.push_back(in::Event::key(c == 'E' ? SDK_KEY_ENTER : c == 'C' ? SDK_KEY_ESC : c == 'B' ? SDK_KEY_BACKSPACE : c));
  return out;
}

std::string key(const char* file, const char* section, const char* name) {
  char value[SDK_INI_VALUE_MAX] = {0};
  getIniKeyValue(file, section, name, value, sizeof value);
  return value;
}

const std::string kClear(15, 'B');

TEST(SupportTmsAddresses, WrittenStepByStepAndCopiedForTheClientAtTheEnd) {
  paytest::terminalRoot();
  readUiMsgFile();
  struct Case {
    const char* name;
    int link;                 // HostConnectionType
    std::string keys;
    int result;
    const char* section;      // nullptr: nothing may change
    const char* server1, *port1, *server2, *port2;
    bool copied;
  };
  const Case cases[] = {
      {"GPRS, all four", 0, kClear + "010001000005E" + kClear + "9584E" + "192168001002E" + "9585E", 0, "GPRS",
       "10.1.0.5", "9584", "192.168.1.2", "9585", true},
      {"LAN, addresses kept as they were", 2, "E" + kClear + "18584E" + "E" + "12345E", 0, "LAN", "127.0.0.1",
       "18584", "", "12345", true},
      {"cancel at the second port", 0, kClear + "010001000005E" + "E" + "200000000001E" + "C", -1, "GPRS", "10.1.0.5",
       "8584", "200.0.0.1", "", false},
      {"cancel at the first address", 0, "C", -1, "GPRS", "127.0.0.1", "8584", "", "", false},
      {"Wi-Fi has no management addresses", 1, "", 0, nullptr, nullptr, nullptr, nullptr, nullptr, false},
  };
  const std::string init = paytest::rootPath("mtd0/res/mnginit.ini");
  const std::string local = paytest::rootPath("mtd0/res/mnglocal.ini");
  for (const Case& c : cases) {
    for (const char* name : {"mnginit.ini", "mnglocal.ini"})
      fs::copy_file(std::string(PAYTERM_SOURCE_DIR) + "/res/" + name, paytest::rootPath(std::string("mtd0/res/") + name),
                    fs::copy_options::overwrite_existing);
    const std::string factory = readHostFile(init);
    setting.HostConnectionType = c.link;
    in::clearAll();
    in::setScript(keys(c.keys));
    EXPECT_EQ(supportMenuTmsCommunication(), c.result) << c.name;
    EXPECT_EQ(in::scriptLeft(), 0u) << c.name;
    if (!c.section) {
      EXPECT_EQ(readHostFile(init), factory) << c.name;
    } else {
      EXPECT_EQ(key(FILE_MNGINIT, c.section, "server1"), c.server1) << c.name;
      EXPECT_EQ(key(FILE_MNGINIT, c.section, "port1"), c.port1) << c.name;
      EXPECT_EQ(key(FILE_MNGINIT, c.section, "server2"), c.server2) << c.name;
      EXPECT_EQ(key(FILE_MNGINIT, c.section, "port2"), c.port2) << c.name;
    }
    if (c.copied) {
      EXPECT_EQ(readHostFile(local), readHostFile(init)) << c.name;
    } else {
      EXPECT_EQ(readHostFile(local), factory) << c.name;
    }
    // The record is read back, finished or cancelled: memory holds what the file holds.
    EXPECT_EQ(tmsSetting.GprsServer1, key(FILE_MNGINIT, "GPRS", "server1")) << c.name;
    EXPECT_EQ(tmsSetting.LanPort1, key(FILE_MNGINIT, "LAN", "port1")) << c.name;
  }
}

TEST(SupportTmsAddresses, LeadingZerosOfEachGroupGo) {
  struct Case {
    const char* typed;
    const char* written;
  };
  const Case cases[] = {{"010.001.000.005", "10.1.0.5"}, {"000.000.000.000", "0.0.0.0"},
                        {"100.020.003.250", "100.20.3.250"}, {"127.0.0.1", "127.0.0.1"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(withoutLeadingZeros(c.typed), c.written) << c.typed;
}

}  // namespace
