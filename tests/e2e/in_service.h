// A headless payterm in service against a real acquirer-sim, ready for a customer at the idle
// screen: configured, its default keys injected, logged on, with the host's fresh working keys.
//
// Bringing a terminal into service from the keypad takes a few seconds, so it is done once per
// test program: a template terminal root and the acquirer's ledger (which keeps the keys it issued)
// are kept, and every test runs on copies of both with an acquirer-sim of its own on free ports.
#ifndef PAYTERM_E2E_IN_SERVICE_H
#define PAYTERM_E2E_IN_SERVICE_H

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim_process.h"
#include "temp_dir.h"
#include "terminal_process.h"
#include "tool_run.h"

namespace paytest {

namespace fs = std::filesystem;

constexpr double kServiceTimeScale = 20;
constexpr const char* kDemoCard = "6037991234567893";
constexpr const char* kDemoTrack2 = "6037991234567893=29121010000012300000";
constexpr const char* kDemoPin = "1234";
constexpr long long kDemoBalance = 5000000;

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A UI message of the message file, in English (1) or Persian (0).
inline std::string uiMessage(int number, int language = 1) {
  std::ifstream in(std::string(PAYTERM_SOURCE_DIR) + "/res/uimsg.ini");
  std::string line, section = "[" + std::to_string(number) + "]", key = language == 1 ? "English=" : "Farsi=";
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') inside = line == section;
    else if (inside && line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return "";
}

// A regular expression that matches the text as it is.
inline std::string literal(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// Sets a key of an INI file, adding the section or the key when missing; the rest is kept.
inline void setIniKey(const std::string& path, const std::string& section, const std::string& key,
                      const std::string& value) {
  std::vector<std::string> lines;
  {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  bool inside = false;
  size_t sectionEnd = lines.size();
  bool sectionFound = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.empty() && line[0] == '[') {
      if (inside) {
        sectionEnd = i;
        break;
      }
      inside = line == "[" + section + "]";
      sectionFound = sectionFound || inside;
      continue;
    }
    if (inside && line.rfind(key + "=", 0) == 0) {
      lines[i] = key + "=" + value;
      sectionEnd = std::string::npos;
      break;
    }
  }
  if (sectionEnd != std::string::npos) {
    if (!sectionFound) {
      lines.push_back("[" + section + "]");
      sectionEnd = lines.size();
    }
    lines.insert(lines.begin() + static_cast<long>(sectionEnd), key + "=" + value);
  }
  std::ofstream out(path, std::ios::trunc);
  for (const std::string& line : lines) out << line << "\n";
}

// Runs a program (no shell); its exit status, and its standard output in *output.
inline int runCommand(const std::string& program, const std::vector<std::string>& args, std::string* output) {
  ToolRun run = runProgram(program, args);
  *output = run.out;
  return run.status;
}

// One acquirer-sim process with the sample configuration on free loopback ports, on the given
// ledger file (created when missing).
class AcquirerSim {
 public:
  explicit AcquirerSim(std::string ledger) : ledger_(std::move(ledger)) {
    logPath_ = ledger_ + ".log";
    // A restart on the same ledger (the power-cut sweep) logs on after the earlier run.
    SimPorts started = launchSim(ACQUIRER_SIM_PATH, SimLaunch{{"--ledger", ledger_}, logPath_, true, 0, -1});
    pid_ = started.pid;
    port = started.host;
    adminPort = started.admin;
    tmsPort = started.tms;
  }
  ~AcquirerSim() { stop(); }
  AcquirerSim(const AcquirerSim&) = delete;
  AcquirerSim& operator=(const AcquirerSim&) = delete;

  void stop() { stopSim(pid_); }
  std::string log() const { return readText(logPath_); }
  // The log lines of the requests of one message type ("0200", "0220", "0400", "0800").
  std::vector<std::string> requests(const std::string& mti) const {
    std::vector<std::string> found;
    std::istringstream in(log());
    for (std::string line; std::getline(in, line);)
      if (contains(line, " mti=" + mti + " ")) found.push_back(line);
    return found;
  }
  // `acquirer-sim ledger`: the full report.
  std::string ledgerReport() const {
    std::string text;
    runCommand(ACQUIRER_SIM_PATH, {"ledger", "--ledger", ledger_}, &text);
    return text;
  }
  // Its last line: "consistent open=N confirmed=N reversed=N" or "INCONSISTENT ...".
  std::string ledgerLine() const {
    std::string text = ledgerReport();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
  }
  // One admin command ("fault NAME k=v..."); the answer ("ok\n" when taken).
  std::string admin(const std::string& command) const {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(adminPort));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd);
      return "cannot connect";
    }
    std::string text = command + "\n";
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      close(fd);
      return "cannot send";
    }
    std::string answer;
    pollfd p{fd, POLLIN, 0};
    char buf[512];
    while (poll(&p, 1, 5000) > 0) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      answer.append(buf, static_cast<size_t>(n));
      if (!answer.empty() && answer.back() == '\n' && (contains(answer, "ok\n") || contains(answer, "error"))) break;
    }
    close(fd);
    return answer;
  }

  int port = 0;
  int adminPort = 0;
  int tmsPort = 0;

 private:
  std::string ledger_;
  std::string logPath_;
  pid_t pid_ = -1;
};

// Keys on a running terminal, as a person presses them.
class Keypad {
 public:
  // socketWaitMs: how long a command waits for the control socket of a terminal not (yet) there.
  explicit Keypad(TerminalProcess& terminal, int socketWaitMs = 15000)
      : terminal_(terminal), socketWaitMs_(socketWaitMs) {}
  // One key; pressed again when the screen being drawn flushed it unread.
  void press(const std::string& key) {
    for (int i = 0; i < 5; ++i)
      if (!contains(terminal_.command("key " + key, socketWaitMs_), "\"settled\":\"dropped\"")) return;
  }
  void type(const std::string& digits) {
    for (char c : digits) press(std::string(1, c));
  }
  // The screen once the title or a row matches the expression; "" when it did not in time.
  std::string waitFor(const std::string& pattern, int ms = 15000) {
    std::string screen = terminal_.command("wait " + pattern + " " + std::to_string(ms), socketWaitMs_);
    return contains(screen, "\"ok\":true") ? screen : "";
  }

 private:
  TerminalProcess& terminal_;
  int socketWaitMs_;
};

// One screen and what the customer types on it: digits as they are, E for Enter, C for Cancel.
struct Step {
  const char* screen;   // a regular expression the title or a row must match first
  const char* keys;
};

// The template: a terminal root brought into service from the keypad and the ledger of the
// acquirer that took its logon. Built at most once per test program.
struct ServiceTemplate {
  std::string root;
  std::string ledger;
  std::string failure;   // why it could not be built
};

inline bool traceShows(const TerminalProcess& terminal, const std::string& text, int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!contains(terminal.readFile("trace.log"), text)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

inline ServiceTemplate buildServiceTemplate() {
  ServiceTemplate t;
  auto fail = [&t](const std::string& why) {
    t.failure = why;
    return t;
  };
  // Kept for the whole program, removed at its end when every test passed.
  const std::string& dir = programTempDir("payterm-e2e-template");
  t.ledger = dir + "/ledger.db";
  AcquirerSim sim(t.ledger);
  if (sim.port <= 0) return fail("acquirer-sim did not start: " + sim.log());
  TerminalProcess terminal(PAYTERM_BINARY);
  terminal.start(kServiceTimeScale);
  Keypad keys(terminal);
  auto step = [&](const std::string& pattern) { return !keys.waitFor(literal(pattern), 20000).empty(); };
  // The support staff's way: F1, support, the support code, the configuration list, the terminal
  // identity and the host's address and port, then the initial configuration (keys, link, logon).
  if (!step("G3QMR")) return fail("no idle screen: " + terminal.command("screen"));
  keys.press("F1");
  if (!step(uiMessage(41, 0))) return fail("no main menu");
  keys.press("3");
  if (!step(uiMessage(124, 0))) return fail("no support password prompt");
  keys.type("57094");
  keys.press("ENTER");
  if (!step(uiMessage(87, 0))) return fail("no support menu");
  keys.press("3");
  if (!step(uiMessage(344, 0))) return fail("no configuration list");
  keys.press("1");
  if (!step(uiMessage(347, 0))) return fail("no terminal number prompt");
  keys.type("12345678");
  keys.press("ENTER");
  if (!step(uiMessage(348, 0))) return fail("no merchant number prompt");
  keys.type("123456789012345");
  keys.press("ENTER");
  if (!step(uiMessage(175, 0))) return fail("no address prompt");
  keys.press("ENTER");
  if (!step(uiMessage(176, 0))) return fail("no port prompt");
  for (int i = 0; i < 5; ++i) keys.press("BACKSPACE");
  keys.type(std::to_string(sim.port));
  keys.press("ENTER");
  if (!traceShows(terminal, "supportTELMTotalConfiguration: TerminalNo[12345678]", 10000))
    return fail("identity not taken");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  if (!step(uiMessage(41, 0))) return fail("not back in the support menu");
  keys.press("3");
  if (!step(uiMessage(346, 0))) return fail("no configuration list (2)");
  keys.press("4");
  if (!traceShows(terminal, "ConfigurationInitial: link[1] logon[0] checkForceLogon[0]", 30000))
    return fail("no logon: " + sim.log());
  // Let the configuration ticket and the notice finish before the power is cut.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  terminal.stop();
  sim.stop();
  // The terminal's own root goes with it: the template is a copy without what belongs to a run.
  t.root = dir + "/root";
  std::error_code ec;
  for (const char* leftover : {"control.sock", "terminal.lock", "trace.log"}) fs::remove(terminal.root() + "/" + leftover, ec);
  fs::remove_all(terminal.root() + "/printer", ec);
  fs::copy(terminal.root(), t.root, fs::copy_options::recursive, ec);
  if (ec) return fail("copying the root: " + ec.message());
  return t;
}

inline const ServiceTemplate& serviceTemplate() {
  static const ServiceTemplate t = buildServiceTemplate();
  return t;
}

// What every scenario's setting.ini says beyond the template's: English texts (readable in a
// test), every service offered, the customer copy printed without asking, the merchant copy too.
struct IniKey {
  std::string section, key, value;
};
inline std::vector<IniKey> scenarioSettings() {
  return {
      {"MISC", "Language", "1"},
      {"RECEIT", "SupervisorCustomerReceit", "1"},
      {"RECEIT", "SupportMerchantReceit", "1"},
      {"RECEIT", "SupportMerchantAutoPrint", "1"},
      {"MenuControl", "SupportPurchase", "1"},
      {"MenuControl", "SupportPurchaseId", "1"},
      {"MenuControl", "SupportSubsidyPurchase", "1"},
      {"MenuControl", "SupportBalance", "1"},
      {"MenuControl", "SupportTopupCharge", "1"},
      {"MenuControl", "SupportBillPayment", "1"},
      {"MenuControl", "SupportVoucherCharge", "1"},
  };
}

// A test on its own copy of the template, with its own acquirer-sim on the copied ledger, the
// terminal's host port pointed at it, started and waiting at the idle screen. Set `settings` (or
// `beforeStart`) in a derived fixture's SetUp before calling this one's.
class InService : public ::testing::Test {
 protected:
  void SetUp() override {
    const ServiceTemplate& t = serviceTemplate();
    ASSERT_TRUE(t.failure.empty()) << "bringing the template terminal into service: " << t.failure;
    std::error_code ec;
    fs::copy(t.root, terminal.root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << "copying the template root: " << ec.message();
    const std::string& simDir = simDir_.path();
    for (const char* suffix : {"", "-wal", "-shm"})
      if (fs::exists(t.ledger + suffix)) fs::copy_file(t.ledger + suffix, simDir + "/ledger.db" + suffix, ec);
    sim = std::make_unique<AcquirerSim>(simDir + "/ledger.db");
    ASSERT_GT(sim->port, 0) << sim->log();
    std::string ini = terminal.root() + "/mtd0/res/setting.ini";
    setIniKey(ini, "GPRS", "GprsPort", std::to_string(port()));
    for (const IniKey& k : settings) setIniKey(ini, k.section, k.key, k.value);
    if (beforeStart) beforeStart(*this);
    terminal.start(timeScale);
    // A start-up that restarts once (a pending parameter file) ends the first wait early.
    bool idle = false;
    for (int i = 0; i < 3 && !idle; ++i) idle = !keys.waitFor("G3QMR", 20000).empty();
    ASSERT_TRUE(idle) << "idle screen: " << terminal.command("screen");
    terminal.command("events");
  }
  // The terminal's root and the acquirer's folder are removed with the fixture unless it failed.
  void TearDown() override {
    terminal.stop();
    if (sim) sim->stop();
  }

  void press(char key) {
    if (key == 'E') keys.press("ENTER");
    else if (key == 'C') keys.press("CANCEL");
    else keys.press(std::string(1, key));
  }
  // Swipes the card and walks the steps from the customer menu on; "" or what went wrong.
  std::string walk(const std::string& track2, const std::vector<Step>& steps) {
    terminal.command("swipe " + track2);
    if (keys.waitFor(uiMessage(36)).empty()) return "no customer menu: " + terminal.command("screen");
    for (const Step& s : steps) {
      if (keys.waitFor(s.screen).empty())
        return std::string("waiting for [") + s.screen + "]: " + terminal.command("screen");
      for (const char* k = s.keys; *k; ++k) press(*k);
    }
    return "";
  }
  bool backToIdle() { return !keys.waitFor("G3QMR", 20000).empty(); }

  // The port the terminal's host link is pointed at (a relay may take the acquirer's place).
  virtual int port() { return sim->port; }

  // The stored transactions as `paytool db dump` prints them.
  std::string storedRows() {
    std::string text;
    runCommand(PAYTOOL_BINARY, {"db", "dump", "--root", terminal.root()}, &text);
    return text;
  }
  // The printed tickets' texts, in print order.
  std::vector<std::string> ticketTexts() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(terminal.root() + "/printer", ec))
      if (e.path().extension() == ".txt") names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> texts;
    for (const std::string& n : names) texts.push_back(readText(n));
    return texts;
  }
  std::string trace() { return terminal.readFile("trace.log"); }
  // The acquirer's ledger file of this test.
  std::string ledgerPath() const { return simDir_.path() + "/ledger.db"; }
  bool traced(const std::string& text, int ms = 10000) { return traceShows(terminal, text, ms); }

  std::vector<IniKey> settings = scenarioSettings();
  double timeScale = kServiceTimeScale;
  std::function<void(InService&)> beforeStart;
  TerminalProcess terminal{PAYTERM_BINARY};
  Keypad keys{terminal};
  std::unique_ptr<AcquirerSim> sim;

 private:
  TempDir simDir_{"payterm-e2e-sim"};
};

}  // namespace paytest

#endif
