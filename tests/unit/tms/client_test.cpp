// The management client against the real acquirer-sim and against loopback servers of its own that
// cut or garble the answer: the parameter file appears whole, owner-only, or not at all.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/faults.h"
#include "core/terminal.h"
#include "ini/ini_file.h"
#include "sim_process.h"
#include "storage/database.h"
#include "temp_dir.h"
#include "terminal_root.h"
#include "param_file.h"
#include "tms/tms_wire.h"

namespace {

namespace tms = termsdk::tms;

std::string paramFile() { return paytest::rootPath("mtd0/app/TmsDownAppParam"); }

std::string readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Points the client at up to two servers through mnglocal.ini, as the terminal's settings do.
void serversAre(int port1, int port2 = 0, const char* mode = "0") {
  const std::string path = paytest::rootPath("mtd0/res/mnglocal.ini");
  termsdk::IniFile ini = termsdk::IniFile::load(path);
  ini.put("COMMUNICATE", "mode", mode);
  const char* section = std::string(mode) == "0" ? "GPRS" : "LAN";
  ini.put(section, "server1", "127.0.0.1");
  ini.put(section, "port1", std::to_string(port1));
  ini.put(section, "server2", port2 ? "127.0.0.1" : "");
  ini.put(section, "port2", port2 ? std::to_string(port2) : "");
  ASSERT_TRUE(ini.saveAtomically(path));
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

// Answers one connection: reads the request line, writes `answer` and closes; or, holding on, says
// nothing and waits for the client to give up.
class OneShotServer {
 public:
  explicit OneShotServer(std::string answer, bool holdOn = false) : answer_(std::move(answer)), holdOn_(holdOn) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd_, 1);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char byte;
      while (read(c, &byte, 1) == 1 && byte != '\n') request_ += byte;
      if (!answer_.empty()) (void)!write(c, answer_.data(), answer_.size());
      if (holdOn_) (void)!read(c, &byte, 1);
      close(c);
    });
  }
  ~OneShotServer() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  std::string request() {
    thread_.join();
    thread_ = std::thread([] {});
    return request_;
  }

 private:
  std::string answer_, request_;
  bool holdOn_ = false;
  int fd_ = -1, port_ = 0;
  std::thread thread_;
};

void expectNoFileLeft(const std::string& what) {
  EXPECT_FALSE(std::filesystem::exists(paramFile())) << what;
  EXPECT_FALSE(std::filesystem::exists(paramFile() + ".part")) << what;
}

int download(std::string& words) {
  char message[128];
  std::memset(message, 'x', sizeof message);
  int kind = 3;
  int r = sdkSysTravelManage(0, &kind, 0, message);
  words = message;
  return r;
}

TEST(ManagementClient, FetchesTheTerminalsProfileFromTheAcquirerSimulator) {
  paytest::terminalRoot();
  paytest::TempDir temp{"tms-client"};
  paytest::SimLaunch launch{{"--ledger", temp.path() + "/ledger.db"}, temp.path() + "/sim.log", false, 0, -1};
  paytest::SimPorts sim = paytest::launchSim(ACQUIRER_SIM_PATH, launch);
  ASSERT_GT(sim.tms, 0) << readHostFile(launch.logPath);
  std::filesystem::remove(paramFile());

  // The first server is down: the client goes on to the second, over the LAN settings too.
  struct Route { const char* mode; };
  for (const Route& route : {Route{"0"}, Route{"5"}}) {
    serversAre(closedPort(), sim.tms, route.mode);
    std::string words;
    ASSERT_EQ(download(words), SDK_OK) << route.mode << ": " << words;
    EXPECT_EQ(words, "18 parameters received");
    struct stat st;
    ASSERT_EQ(stat(paramFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int declared = 0;
    std::vector<paytest::ParamFileEntry> entries;
    std::string stop;
    ASSERT_TRUE(paytest::decodeParamFile(readHostFile(paramFile()), declared, entries, stop));
    EXPECT_TRUE(stop.empty()) << stop;
    ASSERT_EQ(entries.size(), 18u);
    EXPECT_EQ(entries[3].label, "01000014");
    EXPECT_EQ(entries[7].label + "=" + entries[7].value, "02000006=3");
    EXPECT_FALSE(std::filesystem::exists(paramFile() + ".part"));
    std::filesystem::remove(paramFile());
  }

  // A serial number the server does not know: refused, nothing written.
  const std::string serial = termsdk::deviceValue("DEVICE", "SerialNo");
  ASSERT_TRUE(termsdk::setDeviceValue("DEVICE", "SerialNo", "G3DNOBODY"));
  serversAre(sim.tms);
  std::string words;
  EXPECT_EQ(download(words), SDK_ERR);
  EXPECT_EQ(words, "refused by server");
  expectNoFileLeft("refused");
  ASSERT_TRUE(termsdk::setDeviceValue("DEVICE", "SerialNo", serial));
  paytest::stopSim(sim.pid);

  // The server gone: nobody answers on its port.
  EXPECT_EQ(download(words), SDK_ERR);
  EXPECT_EQ(words, "server unreachable");
  expectNoFileLeft("server down");
}

TEST(ManagementClient, AnAnswerCutOrGarbledLeavesNoFile) {
  paytest::terminalRoot();
  const std::string longValue(tms::kMaxValueLength + 1, 'a');
  struct Case {
    const char* name;
    std::string answer;
    const char* words;
    bool holdOn = false;
  };
  const Case cases[] = {
      {"closed before answering", "", "answer cut short"},
      {"cut after the first parameter", "TMS/1 OK 3\n01000011 1\n", "answer cut short"},
      {"cut inside a line", "TMS/1 OK 2\n01000011 1\n0100", "answer cut short"},
      {"not an answer of this protocol", "HTTP/1.1 200 OK\r\n\r\n", "answer not readable"},
      {"label that is not eight digits", "TMS/1 OK 1\n0100001X 1\nEND\n", "answer not readable"},
      {"fewer parameters than announced", "TMS/1 OK 3\n01000011 1\nEND\n", "answer not readable"},
      {"broken escape", "TMS/1 OK 1\n01000002 a%G1\nEND\n", "answer not readable"},
      {"count that is no number", "TMS/1 OK many\n", "answer not readable"},
      {"value too long for the file", "TMS/1 OK 1\n01000002 " + longValue + "\nEND\n", "answer not usable"},
      {"silent after the request", "", "no answer in time", true},
      {"silent after the first parameter", "TMS/1 OK 2\n01000011 1\n", "no answer in time", true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(paramFile());
    OneShotServer server(c.answer, c.holdOn);
    serversAre(server.port());
    std::string words;
    EXPECT_EQ(download(words), SDK_ERR) << c.name;
    EXPECT_EQ(words, c.words) << c.name;
    expectNoFileLeft(c.name);
    tms::FetchRequest request;
    std::string reason;
    EXPECT_TRUE(tms::parseRequest(server.request(), request, reason)) << c.name << ": " << reason;
    EXPECT_EQ(request.serial, termsdk::deviceValue("DEVICE", "SerialNo")) << c.name;
  }

  // A good answer after all that: the file is there, and a later failure leaves it as it was.
  {
    OneShotServer server("TMS/1 OK 2\n01000014 0\n05000001 4321%0A\nEND\n");
    serversAre(server.port());
    std::string words;
    ASSERT_EQ(download(words), SDK_OK) << words;
  }
  const std::string good = readHostFile(paramFile());
  OneShotServer cut("TMS/1 OK 2\n01000014 1\n");
  serversAre(cut.port());
  std::string words;
  EXPECT_EQ(download(words), SDK_ERR);
  EXPECT_EQ(readHostFile(paramFile()), good);
  std::filesystem::remove(paramFile());
}

// A full storage refuses the parameter file as it refuses every other write of the terminal: the
// download fails, no partial file is left, and a file from an earlier download stays as it was.
TEST(ManagementClient, AFullStorageRefusesTheParameterFile) {
  paytest::terminalRoot();
  ASSERT_EQ(loadDb(1), SDK_DB_OK);
  const std::string answer = "TMS/1 OK 2\n01000014 0\n05000001 4321%0A\nEND\n";
  for (bool earlierFile : {false, true}) {
    SCOPED_TRACE(earlierFile ? "over an earlier file" : "no file before");
    std::filesystem::remove(paramFile());
    std::string words;
    if (earlierFile) {
      OneShotServer server("TMS/1 OK 1\n01000014 1\nEND\n");
      serversAre(server.port());
      ASSERT_EQ(download(words), SDK_OK) << words;
    }
    const std::string before = readHostFile(paramFile());
    OneShotServer server(answer);
    serversAre(server.port());
    // The storage fills up at a database write; from then on nothing more is stored.
    termsdk::faults::arm(termsdk::faults::Countdown::StorageFullAt, 1);
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
    EXPECT_NE(insertTransaction(), SDK_DB_OK);
    EXPECT_EQ(download(words), SDK_ERR);
    EXPECT_EQ(words, "cannot save parameters");
    termsdk::faults::arm(termsdk::faults::Countdown::StorageFullAt, 0);
    EXPECT_FALSE(std::filesystem::exists(paramFile() + ".part"));
    EXPECT_EQ(std::filesystem::exists(paramFile()), earlierFile);
    EXPECT_EQ(readHostFile(paramFile()), before);
  }
  std::filesystem::remove(paramFile());
}

}  // namespace
