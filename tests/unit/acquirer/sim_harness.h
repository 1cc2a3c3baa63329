// Test harness for the acquirer simulator: a real acquirer-sim process on loopback ports with its
// own ledger, and a terminal's side of the line built on the terminal's own PIN-pad layer (keys
// injected from the serial number, MACs and PIN blocks computed by the emulated PIN pad).
#ifndef ACQTEST_SIM_HARNESS_H
#define ACQTEST_SIM_HARNESS_H

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sdk.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client.h"
#include "net.h"
#include "iso8583/iso8583.h"
#include "ped/crypto.h"
#include "security/pinpad.h"
#include "tagged.h"
#include "terminal_root.h"

namespace acqtest {

namespace crypto = termsdk::crypto;
using acquirer::Fields;

constexpr const char* kSerial = "G3D000000001";
constexpr const char* kTerminal = "12345678";
constexpr const char* kMerchant = "123456789012345";
constexpr const char* kCard = "6037991234567893";
constexpr const char* kPin = "1234";
constexpr long long kCardBalance = 5000000;
constexpr const char* kVersion = "G3QMR202206291002";

// Runs a command and returns its exit status and standard output.
inline int run(const std::string& command, std::string& output) {
  output.clear();
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sends text to a line port and reads the answer: up to an "ok"/"error" line (untilOk) or until
// the server closes the connection.
inline std::string lineExchange(const acquirer::Endpoint& at, const std::string& text, bool untilOk) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(at.port));
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return "cannot connect";
  }
  acquirer::sendAll(fd, text.data(), text.size());
  std::string answer;
  pollfd p{fd, POLLIN, 0};
  char buf[1024];
  while (poll(&p, 1, 5000) > 0) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
    if (untilOk && (answer.rfind("ok\n") == answer.size() - 3 || answer.find("error") != std::string::npos) &&
        answer.back() == '\n')
      break;
  }
  close(fd);
  return answer;
}

// One acquirer-sim process with the sample configuration (or the given one), free ports and a
// fresh ledger in a temporary folder.
class SimProcess {
 public:
  explicit SimProcess(const std::string& configText = "") {
    char pattern[] = "/tmp/acquirer-test-XXXXXX";
    dir_ = mkdtemp(pattern) ? pattern : "/tmp";
    ledger = dir_ + "/ledger.db";
    logPath_ = dir_ + "/sim.log";
    std::vector<std::string> args = {ACQUIRER_SIM_PATH, "--listen", "127.0.0.1:0", "--admin", "127.0.0.1:0",
                                     "--tms", "127.0.0.1:0", "--ledger", ledger};
    if (!configText.empty()) {
      std::ofstream(dir_ + "/sim.ini") << configText;
      args.push_back("--config");
      args.push_back(dir_ + "/sim.ini");
    }
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      FILE* log = std::fopen(logPath_.c_str(), "w");
      if (log) dup2(fileno(log), 2);
      close(out[0]);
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
    host.port = portAfter(line, "listen=");
    admin.port = portAfter(line, "admin=");
    tms.port = portAfter(line, "tms=");
  }
  ~SimProcess() { stop(); }

  bool ready() const { return host.port > 0; }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }
  std::string log() const {
    std::ifstream in(logPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // `acquirer-sim ledger`: the exit status, and the output in text.
  int ledgerReport(std::string& text, bool summary = true) const {
    return run(std::string(ACQUIRER_SIM_PATH) + " ledger --ledger " + ledger + (summary ? " --summary" : ""), text);
  }
  // The last line of the ledger report.
  std::string ledgerLine() const {
    std::string text;
    ledgerReport(text);
    size_t end = text.find_last_not_of('\n');
    size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
  }
  // One admin command; the answer up to and including its "ok" or "error" line.
  std::string adminCommand(const std::string& command) const { return lineExchange(admin, command + "\n", true); }

  acquirer::Endpoint host{"127.0.0.1", 0}, admin{"127.0.0.1", 0}, tms{"127.0.0.1", 0};
  std::string ledger;

 private:
  static int portAfter(const std::string& line, const char* key) {
    size_t at = line.find(key);
    if (at == std::string::npos) return 0;
    size_t colon = line.find(':', at);
    return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
  }

  std::string dir_, logPath_;
  pid_t pid_ = -1;
};


// The clock fields a terminal sends.
inline void clockFields(std::string& time6, std::string& date8) {
  std::time_t t = std::time(nullptr);
  std::tm tm;
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H%M%S", &tm);
  time6 = buf;
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  date8 = buf;
}

// Writes what the terminal's key injection writes for this serial number: master key A, MAC key A
// (as its cryptogram under A), PIN key from the cryptogram B, data key from a zero cryptogram.
inline void injectKeys(const std::string& serial) {
  paytest::terminalRoot();
  unsigned char a[16], b[16], cryptogram[16], kcv[4], zeros[16] = {0};
  generateDefaultKeys(serial.c_str(), a, b);
  ASSERT_EQ(writeMasterKey(MASTER_INDEX, 16, a), SDK_OK);
  ASSERT_EQ(calcDesTMK(MASTER_INDEX, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, a, cryptogram), SDK_OK);
  ASSERT_EQ(calcDesTMK(MASTER_INDEX, SDK_PED_DES_TRIPLE, SDK_PED_ENCRYPT, a + 8, cryptogram + 8), SDK_OK);
  ASSERT_EQ(writeWorkingKeyEx(MAC_INDEX, 16, cryptogram, kcv), SDK_OK);
  ASSERT_EQ(writeWorkingKeyEx(PIN_INDEX, 16, b, kcv), SDK_OK);
  ASSERT_EQ(writeWorkingKeyEx(DTK_INDEX, 16, zeros, kcv), SDK_OK);
}

// Packs the fields, MACs them with the terminal's MAC key (getMac) and frames the message.
inline std::string terminalFrame(const Fields& fields) {
  IsoDefs defs;
  initIsoDefsTELM(&defs);
  IsoMsg m;
  isoMsgInit(nullptr, 0, &m);
  for (const auto& [i, v] : fields.values) isoMsgSetField(i, v.data(), static_cast<std::uint32_t>(v.size()), &m);
  unsigned char buffer[1024], mac[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
  std::uint32_t length = 0;
  isoMsgSetField(64, mac, 8, &m);
  EXPECT_EQ(isoMsgPack(&defs, &m, buffer, sizeof buffer, &length), ISO_OK);
  EXPECT_EQ(getMac(buffer, static_cast<int>(length) - 8, 16, mac), 0);
  isoMsgSetField(64, mac, 8, &m);
  EXPECT_EQ(isoMsgPack(&defs, &m, buffer, sizeof buffer, &length), ISO_OK);
  isoMsgFree(&m);
  return acquirer::frameOf(buffer, length);
}

// The terminal's side of the line: builds requests as the terminal does and exchanges them.
class Term {
 public:
  explicit Term(const SimProcess& sim, std::string terminal = kTerminal, std::string serial = kSerial)
      : sim_(sim), terminal_(std::move(terminal)), serial_(std::move(serial)) {}

  // Sends one frame on the open connection (opening it first) and waits for the answer. raw gets
  // the answer message without its header.
  bool exchangeFrame(const std::string& frame, Fields& answer, std::string* raw = nullptr, int timeoutMs = 5000) {
    if (!conn_.isOpen() && !conn_.open(sim_.host, 2000)) return false;
    std::string message;
    if (!conn_.send(frame) || !conn_.receive(message, timeoutMs)) {
      conn_.close();
      return false;
    }
    if (raw) *raw = message;
    return acquirer::readMessage(message, answer);
  }
  bool exchange(const Fields& request, Fields& answer, std::string* raw = nullptr, int timeoutMs = 5000) {
    return exchangeFrame(terminalFrame(request), answer, raw, timeoutMs);
  }
  // The response code of one exchange, "none" when no answer came.
  std::string code(const Fields& request, Fields* answer = nullptr) {
    Fields a;
    if (!exchange(request, a)) return "none";
    if (answer) *answer = a;
    return a.has(39) ? a.get(39) : "no39";
  }
  acquirer::Connection& connection() { return conn_; }

  Fields logon() {
    Fields f;
    std::string time6, date8;
    clockFields(time6, date8);
    f.values = {{0, "0800"}, {3, "250000"}, {8, "000000"}, {11, nextStan()}, {12, time6}, {13, date8},
                {34, serial_}, {41, terminal_}, {42, kMerchant}};
    return f;
  }
  // A financial request (purchase by default) with the PIN block of the terminal's PIN key.
  Fields financial(const std::string& amount, const std::string& pan = kCard, const std::string& pin = kPin,
                   const std::string& processingCode = "000000", const std::string& privateData = "") {
    Fields f;
    std::string time6, date8;
    clockFields(time6, date8);
    char price[16];
    std::snprintf(price, sizeof price, "%012lld", std::atoll(amount.c_str()));
    unsigned char block[8] = {0};
    EXPECT_EQ(getPinBlock(pan.c_str(), static_cast<int>(pan.size()), pin.c_str(), block), SDK_OK);
    std::string f48 = privateData;
    acquirer::appendElement(f48, "PAV", kVersion);
    f.values = {{0, "0200"}, {2, pan}, {3, processingCode}, {4, price}, {8, "000000"}, {11, nextStan()},
                {12, time6}, {13, date8}, {14, "2912"}, {34, serial_}, {35, pan + "=2912"}, {41, terminal_},
                {42, kMerchant}, {48, f48}, {52, std::string(reinterpret_cast<char*>(block), 8)}};
    if (processingCode == "310000") {
      f.values[4] = "000000000000";
      f.values.erase(48);
    }
    return f;
  }
  Fields balance(const std::string& pan = kCard, const std::string& pin = kPin) {
    return financial("0", pan, pin, "310000");
  }
  // The advice of an approved request: OTD "20" + date + time, OTS, OTR, PAV.
  Fields advice(const Fields& original, const std::string& rrn) {
    std::string f48;
    acquirer::appendElement(f48, "OTD", original.get(13) + original.get(12));
    acquirer::appendElement(f48, "OTS", original.get(11));
    acquirer::appendElement(f48, "OTR", rrn);
    acquirer::appendElement(f48, "PAV", kVersion);
    return followUp("0220", original, f48);
  }
  // The reversal: OTD date (six digits) + time, OTS, PAV.
  Fields reversal(const Fields& original) {
    std::string f48;
    acquirer::appendElement(f48, "OTD", original.get(13).substr(2) + original.get(12));
    acquirer::appendElement(f48, "OTS", original.get(11));
    acquirer::appendElement(f48, "PAV", kVersion);
    return followUp("0400", original, f48);
  }

  // Ledger balance and available balance from a balance inquiry, as the terminal reads field 54.
  std::pair<long long, long long> balances(const std::string& pan = kCard, const std::string& pin = kPin) {
    Fields a;
    EXPECT_EQ(code(balance(pan, pin), &a), "00");
    std::string f54 = a.get(54);
    if (f54.size() < 25) return {-1, -1};
    return {std::atoll(f54.substr(0, 12).c_str()), std::atoll(f54.substr(13, 12).c_str())};
  }

 private:
  Fields followUp(const char* mti, const Fields& original, const std::string& f48) {
    Fields f;
    std::string time6, date8;
    clockFields(time6, date8);
    f.values = {{0, mti}, {2, original.get(2)}, {3, original.get(3)}, {4, original.get(4)}, {8, "000000"},
                {11, original.get(11)}, {12, time6}, {13, date8}, {34, serial_}, {41, terminal_}, {42, kMerchant},
                {48, f48}};
    return f;
  }
  static std::string nextStan() {
    static int stan = static_cast<int>(std::time(nullptr) % 100000);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06d", ++stan % 999999 + 1);
    return buf;
  }

  const SimProcess& sim_;
  std::string terminal_, serial_;
  acquirer::Connection conn_;
};

}  // namespace acqtest

#endif
