// A fresh terminal taken into service from the keypad alone, as support staff do it, against a
// running acquirer-sim: F1, 3, the support code, the configuration list, the terminal identity
// with the host's address and port, then the initial configuration (default keys, link, logon).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "terminal_process.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string uiMessage(int number) {
  std::ifstream in(std::string(PAYTERM_SOURCE_DIR) + "/res/uimsg.ini");
  std::string line, section = "[" + std::to_string(number) + "]";
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') inside = line == section;
    else if (inside && line.rfind("Farsi=", 0) == 0) return line.substr(6);
  }
  return "";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// acquirer-sim with its sample configuration on free loopback ports.
class Acquirer {
 public:
  Acquirer() {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      FILE* log = std::fopen((dir_ + "/sim.log").c_str(), "w");
      if (log) dup2(fileno(log), 2);
      std::vector<std::string> args = {ACQUIRER_SIM_PATH, "--listen", "127.0.0.1:0", "--admin", "127.0.0.1:0",
                                       "--tms", "127.0.0.1:0", "--ledger", dir_ + "/ledger.db"};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    char c;
    while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1) line += c;
    close(out[0]);
    size_t at = line.find("listen=");
    if (at != std::string::npos) port = std::atoi(line.c_str() + line.find(':', at) + 1);
  }
  ~Acquirer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string log() const { return readFile(dir_ + "/sim.log"); }
  int port = 0;

 private:
  paytest::TempDir temp_{"payterm-e2e-sim"};
  std::string dir_ = temp_.path();
  pid_t pid_ = -1;
};

class BringIntoService : public ::testing::Test {
 protected:
  paytest::TerminalProcess terminal{PAYTERM_BINARY};

  void press(const std::string& key) {
    for (int i = 0; i < 5; ++i)
      if (!contains(terminal.command("key " + key), "\"settled\":\"dropped\"")) return;
  }
  void type(const std::string& digits) {
    for (char c : digits) press(std::string(1, c));
  }
  void waitFor(const std::string& text, int ms = 20000) {
    std::string screen = terminal.command("wait " + text + " " + std::to_string(ms));
    ASSERT_TRUE(contains(screen, "\"ok\":true")) << "waiting for [" << text << "]: " << screen;
  }
  bool traced(const std::string& text, int tries = 200) {
    for (int i = 0; i < tries; ++i) {
      if (contains(terminal.readFile("trace.log"), text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};

TEST_F(BringIntoService, KeysAloneFromAFreshRootToUsableKeys) {
  Acquirer sim;
  ASSERT_GT(sim.port, 0);
  terminal.start(20);
  waitFor("G3QMR");

  press("F1");
  waitFor(uiMessage(41));   // the main menu's support row
  press("3");
  waitFor(uiMessage(124));   // the support password
  type("57094");
  press("ENTER");
  waitFor(uiMessage(87));    // the support menu's configuration row
  press("3");
  waitFor(uiMessage(344));
  press("1");

  waitFor(uiMessage(347));
  type("12345678");
  press("ENTER");
  waitFor(uiMessage(348));
  type("123456789012345");
  press("ENTER");
  waitFor(uiMessage(175));
  press("ENTER");            // the address stays 127.0.0.1
  waitFor(uiMessage(176));
  for (int i = 0; i < 5; ++i) press("BACKSPACE");
  type(std::to_string(sim.port));
  press("ENTER");
  ASSERT_TRUE(traced("supportTELMTotalConfiguration: TerminalNo[12345678] MerchantNo[123456789012345]"));

  // Back in the support menu once the notice is gone (a key pressed during it would end it).
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  waitFor(uiMessage(41));
  press("3");
  waitFor(uiMessage(346));
  press("4");
  ASSERT_TRUE(traced("ConfigurationInitial: link[1] logon[0] checkForceLogon[0]", 600))
      << sim.log();

  std::string log = sim.log();
  EXPECT_TRUE(contains(log, "term=12345678 mti=0800")) << log;
  EXPECT_TRUE(contains(log, "rc=00")) << log;
  EXPECT_FALSE(contains(log, "MAC check failed")) << log;
}

}  // namespace
