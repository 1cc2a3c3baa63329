// The support menu's management-server addresses, driven key by key: each value lands in
// mnginit.ini as it is confirmed, the client's copy follows only when all four are in. On every
// link the addresses edited are those the management client then calls (against a real
// acquirer-sim), and a host link changed in the support menu takes the client along.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/settings.h"
#include "input/events.h"
#include "menus/support_menu.h"
#include "sim_process.h"
#include "temp_dir.h"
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

void factoryManagementFiles() {
  for (const char* name : {"mnginit.ini", "mnglocal.ini"})
    fs::copy_file(std::string(PAYTERM_SOURCE_DIR) + "/res/" + name, paytest::rootPath(std::string("mtd0/res/") + name),
                  fs::copy_options::overwrite_existing);
}

// A loopback port nobody listens on.
int closedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Both sections of both files name servers nobody answers on: a download succeeds only from the
// server some step put in afterwards.
void nobodyAnswers() {
  const std::string port = std::to_string(closedPort());
  for (const char* file : {FILE_MNGINIT, FILE_MNGLOCAL})
    for (const char* section : {"GPRS", "LAN"})
      for (const char* n : {"1", "2"}) {
        addIniKeyValue(file, section, (std::string("server") + n).c_str(), "127.0.0.1");
        addIniKeyValue(file, section, (std::string("port") + n).c_str(), port.c_str());
      }
}

// One download as the supervisor's command runs it: the SDK's result and its words.
int download(std::string& words) {
  char message[SDK_TMS_MESSAGE_SIZE] = "";
  int kind = 3;
  const int result = sdkSysTravelManage(0, &kind, 0, message);
  words = message;
  return result;
}

class ManagementServerInUse : public ::testing::Test {
 protected:
  void SetUp() override {
    paytest::terminalRoot();
    readUiMsgFile();
    launch_ = {{"--ledger", temp_.path() + "/ledger.db"}, temp_.path() + "/sim.log", false, 0, -1};
    sim_ = paytest::launchSim(ACQUIRER_SIM_PATH, launch_);
    ASSERT_GT(sim_.tms, 0) << readHostFile(launch_.logPath);
  }
  void TearDown() override {
    paytest::stopSim(sim_.pid);
    fs::remove(paytest::rootPath("mtd0/app/TmsDownAppParam"));
  }
  paytest::TempDir temp_{"tms-in-use"};
  paytest::SimLaunch launch_;
  paytest::SimPorts sim_;
};

TEST(SupportTmsAddresses, WrittenStepByStepAndCopiedForTheClientAtTheEnd) {
  paytest::terminalRoot();
  readUiMsgFile();
  struct Case {
    const char* name;
    int link;                 // HostConnectionType
    const char* mode;         // COMMUNICATE mode, the client's link
    std::string keys;
    int result;
    const char* section;      // nullptr: nothing may change
    const char* server1, *port1, *server2, *port2;
    bool copied;
  };
  const Case cases[] = {
      {"GPRS, all four", LINK_GPRS, "0", kClear + "010001000005E" + kClear + "9584E" + "192168001002E" + "9585E", 0,
       "GPRS", "10.1.0.5", "9584", "192.168.1.2", "9585", true},
      {"LAN, addresses kept as they were", LINK_LAN, "5", "E" + kClear + "18584E" + "E" + "12345E", 0, "LAN",
       "127.0.0.1", "18584", "", "12345", true},
      {"cancel at the second port", LINK_GPRS, "0", kClear + "010001000005E" + "E" + "200000000001E" + "C", -1, "GPRS",
       "10.1.0.5", "8584", "200.0.0.1", "", false},
      {"cancel at the first address", LINK_GPRS, "0", "C", -1, "GPRS", "127.0.0.1", "8584", "", "", false},
      {"dial-up has no management servers", LINK_PSTN, "0", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr, false},
  };
  const std::string init = paytest::rootPath("mtd0/res/mnginit.ini");
  const std::string local = paytest::rootPath("mtd0/res/mnglocal.ini");
  for (const Case& c : cases) {
    for (const char* name : {"mnginit.ini", "mnglocal.ini"}) {
      fs::copy_file(std::string(PAYTERM_SOURCE_DIR) + "/res/" + name, paytest::rootPath(std::string("mtd0/res/") + name),
                    fs::copy_options::overwrite_existing);
      addIniKeyValue((std::string("/mtd0/res/") + name).c_str(), "COMMUNICATE", "mode", c.mode);
    }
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

// The client's link is its COMMUNICATE mode: a LAN terminal keeps the mode of the link it came
// from (the parameter download moves it to LAN without one of its own).
TEST_F(ManagementServerInUse, TheMenuEditsTheServersTheClientCalls) {
  struct Case {
    const char* name;
    int link;
    const char* mode;
  };
  const Case cases[] = {
      {"GPRS", LINK_GPRS, "0"},
      {"Wi-Fi", LINK_WIFI, "5"},
      {"LAN, come from GPRS", LINK_LAN, "0"},
      {"LAN, come from Wi-Fi", LINK_LAN, "5"},
  };
  for (const Case& c : cases) {
    factoryManagementFiles();
    for (const char* file : {FILE_MNGINIT, FILE_MNGLOCAL}) addIniKeyValue(file, "COMMUNICATE", "mode", c.mode);
    nobodyAnswers();
    setting.HostConnectionType = c.link;
    in::clearAll();
    // The first server: 127.0.0.1 and the simulator's management port; the second as it was.
    in::setScript(keys(kClear + "127000000001E" + kClear + std::to_string(sim_.tms) + "E" + "E" + "E"));
    ASSERT_EQ(supportMenuTmsCommunication(), 0) << c.name;
    std::string words;
    EXPECT_EQ(download(words), SDK_OK) << c.name << ": " << words;
    EXPECT_EQ(words, "18 parameters received") << c.name;
    fs::remove(paytest::rootPath("mtd0/app/TmsDownAppParam"));
  }
}

// The host link chosen in the support menu is written at once, before its other dialogs; the
// client's link follows it even when a later dialog is cancelled.
TEST_F(ManagementServerInUse, AHostLinkChangedInTheSupportMenuTakesTheClientAlong) {
  struct Case {
    const char* name;
    const char* modeBefore;
    std::string keys;       // the link's row, then a cancel at its first dialog
    const char* section;    // where the reachable server is put
    const char* mode;       // the client's mode afterwards
  };
  const Case cases[] = {
      {"GPRS to Wi-Fi", "0", "2C", "LAN", "5"},
      {"Wi-Fi to GPRS", "5", "1C", "GPRS", "0"},
  };
  for (const Case& c : cases) {
    factoryManagementFiles();
    for (const char* file : {FILE_MNGINIT, FILE_MNGLOCAL}) addIniKeyValue(file, "COMMUNICATE", "mode", c.modeBefore);
    nobodyAnswers();
    for (const char* file : {FILE_MNGINIT, FILE_MNGLOCAL})
      addIniKeyValue(file, c.section, "port1", std::to_string(sim_.tms).c_str());
    readSettingFile();
    setting.HostConnectionType = std::string(c.modeBefore) == "0" ? LINK_GPRS : LINK_WIFI;
    in::clearAll();
    in::setScript(keys(c.keys));
    EXPECT_LT(supportMenuBankCommunication(), 0) << c.name;
    EXPECT_EQ(in::scriptLeft(), 0u) << c.name;
    EXPECT_EQ(key(FILE_MNGLOCAL, "COMMUNICATE", "mode"), c.mode) << c.name;
    std::string words;
    EXPECT_EQ(download(words), SDK_OK) << c.name << ": " << words;
    fs::remove(paytest::rootPath("mtd0/app/TmsDownAppParam"));
  }
}

}  // namespace
