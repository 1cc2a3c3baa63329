// Test harness for the acquirer simulator: a real acquirer-sim process on loopback ports with its
// own ledger, and the terminal's side of the line: its key injection, its host-dialect builders
// and parsers, its emulated PIN pad.
#ifndef ACQTEST_SIM_HARNESS_H
#define ACQTEST_SIM_HARNESS_H

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sdk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client.h"
#include "core/settings.h"
#include "host/host_messages.h"
#include "host/private_data.h"
#include "host/telm.h"
#include "host.h"
#include "net.h"
#include "iso8583/iso8583.h"
#include "ped/crypto.h"
#include "security/pinpad.h"
#include "storage/database.h"
#include "tagged.h"
#include "temp_dir.h"
#include "sim_process.h"
#include "terminal_root.h"
#include "tool_run.h"
#include "record/transaction_record.h"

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

// A folder of its own under the system's temporary folder, removed with everything in it when
// the test passed (kept, and named on stderr, for a test that failed).
struct TempDir : paytest::TempDir {
  TempDir() : paytest::TempDir("acquirer-test") {}
};

// How to start the simulator beyond its defaults.
struct SimOptions {
  std::string configText;          // a configuration of its own instead of the sample
  std::vector<std::string> args;   // more command-line options
  rlim_t openFiles = 0;            // an open-file limit for the process (0: inherited)
  int umask = -1;                  // a umask for the process (-1: inherited)
};

// One acquirer-sim process with the sample configuration (or the given one), free ports and a
// fresh ledger in a temporary folder.
class SimProcess {
 public:
  explicit SimProcess(const std::string& configText = "") : SimProcess(SimOptions{configText, {}, 0, -1}) {}
  explicit SimProcess(const SimOptions& options) {
    ledger = dir_ / "ledger.db";
    logPath_ = dir_ / "sim.log";
    paytest::SimLaunch launch{{"--ledger", ledger}, logPath_, false, options.openFiles, options.umask};
    if (!options.configText.empty()) {
      std::ofstream(dir_ / "sim.ini") << options.configText;
      launch.args.push_back("--config");
      launch.args.push_back(dir_ / "sim.ini");
    }
    launch.args.insert(launch.args.end(), options.args.begin(), options.args.end());
    paytest::SimPorts started = paytest::launchSim(ACQUIRER_SIM_PATH, launch);
    pid_ = started.pid;
    host.port = started.host;
    admin.port = started.admin;
    tms.port = started.tms;
  }
  ~SimProcess() { stop(); }

  bool ready() const { return host.port > 0; }
  // Sends the signal and waits for the process: its exit status, or -1 when it did not exit by
  // itself (killed by the signal) or was not running.
  int stop(int signal = SIGTERM) { return paytest::stopSim(pid_, signal); }
  const TempDir& dir() const { return dir_; }
  std::string log() const {
    std::ifstream in(logPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // `acquirer-sim ledger`: the exit status, and the output in text.
  int ledgerReport(std::string& text, bool summary = true) const {
    std::vector<std::string> args = {"ledger", "--ledger", ledger};
    if (summary) args.push_back("--summary");
    paytest::ToolRun run = paytest::runProgram(ACQUIRER_SIM_PATH, args);
    text = run.out;
    return run.status;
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
  TempDir dir_;
  std::string logPath_;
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

// The emulated terminal every test uses: a fresh database, the demo terminal's identity and the
// keys its own key injection derives from its serial number (device.ini: G3D000000001).
inline void terminalReady() {
  static const bool once = [] {
    paytest::terminalRoot();
    if (loadDb(1) != 0) return false;
    setStanNumber(0);
    setLastSucceedStanNumber("000000");
    return true;
  }();
  ASSERT_TRUE(once);
  char serial[64] = {0};
  sdkReadPosSn(serial);
  ASSERT_STREQ(serial, kSerial);
  ASSERT_EQ(injectMasterKeyFormulla(), SDK_OK);
}

// Packs raw fields (for messages the terminal would never build), MACs them with the terminal's MAC
// key and frames them.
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

// A request as the terminal's host dialect built it, with the record it was built from (the
// record an advice or reversal is built from later).
struct Request {
  enum Kind { Financial, Logon, Advice, Reversal } kind = Financial;
  std::string frame;
  TransactionRecord record{};
};

// The terminal's side of the line: requests built by the terminal's own builders, answers read
// by its own parsers (which write the working keys, the merchant data and the record's fields).
class Term {
 public:
  explicit Term(const SimProcess& sim, std::string terminal = kTerminal, std::string serial = kSerial)
      : sim_(sim), terminal_(std::move(terminal)), serial_(std::move(serial)) {}

  Request logon() {
    identity();
    currentTransaction = TransactionRecord{};
    return build(Request::Logon, getNetworkTransactionTELM);
  }
  // A purchase (or another financial request, or a balance inquiry for 310000) as the driver
  // prepares it; privateData is what the service's builder made (PAV alone when empty).
  Request financial(const std::string& amount, const std::string& pan = kCard, const std::string& pin = kPin,
                    const std::string& processingCode = "000000", const std::string& privateData = "") {
    identity();
    TransactionRecord& t = currentTransaction;
    t = TransactionRecord{};
    setField(t.MTI, "0200");
    setField(t.ProcessCode, processingCode);
    setField(t.PAN, pan);
    setField(t.Track2, pan + "D29121010000000000000");
    setField(t.ExpireDate, "2912");
    char price[16];
    std::snprintf(price, sizeof price, "%012lld", std::atoll(amount.c_str()));
    setField(t.Price, price);
    setField(t.PrivateData, privateData);
    if (privateData.empty()) setVersionBit48(kVersion, t.PrivateData, sizeof t.PrivateData);
    setField(t.PIN, pin);
    EXPECT_EQ(getPinBlock(t.PAN, static_cast<int>(std::strlen(t.PAN)), t.PIN, t.PinBlock), SDK_OK);
    return build(Request::Financial,
                 processingCode == "310000" ? getBalanceTransactionTELM : getFinantialTransactionTELM);
  }
  Request balance(const std::string& pan = kCard, const std::string& pin = kPin) {
    return financial("0", pan, pin, "310000");
  }
  Request advice(const Request& original, const std::string& rrn) {
    identity();
    currentTransaction = original.record;
    setField(currentTransaction.RRN, rrn);
    return build(Request::Advice, getApproveTransactionTELM);
  }
  Request reversal(const Request& original) {
    identity();
    currentTransaction = original.record;
    return build(Request::Reversal, getReverseTransactionTELM);
  }

  // Sends the frame and waits for one answer; false when none came in time.
  bool exchange(const Request& request, Fields& answer, std::string* raw = nullptr, int timeoutMs = 5000) {
    return exchangeFrame(request.frame, answer, raw, timeoutMs);
  }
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
  // The exchange as the terminal judges it: its parser's result as two digits, "no39" for an
  // answer without a response code (or of the wrong type), "badmac" for a logon answer whose MAC
  // fails, "none" when nothing came. currentTransaction then holds what the parser wrote.
  std::string code(const Request& request, Fields* answer = nullptr) {
    Fields a;
    std::string raw;
    if (!exchange(request, a, &raw)) return "none";
    if (answer) *answer = a;
    currentTransaction = request.record;
    std::string frame = acquirer::frameOf(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
    int result = parse(request, reinterpret_cast<const unsigned char*>(frame.data()), static_cast<int>(frame.size()));
    if (result == TELM_NO_RESPONSE) return "no39";
    if (result == TELM_BAD_MAC) return "badmac";
    char text[8];
    std::snprintf(text, sizeof text, "%02d", result);
    return text;
  }
  // Field 39 only, without the terminal's parser (safe from several threads at once).
  std::string rawCode(const Request& request) {
    Fields a;
    if (!exchange(request, a)) return "none";
    return a.has(39) ? a.get(39) : "no39";
  }
  acquirer::Connection& connection() { return conn_; }

  // Ledger balance and available balance as the terminal's balance parser reads field 54.
  std::pair<long long, long long> balances(const std::string& pan = kCard, const std::string& pin = kPin) {
    EXPECT_EQ(code(balance(pan, pin)), "00");
    return {std::atoll(currentTransaction.Balance), std::atoll(currentTransaction.BalanceAvailable)};
  }

 private:
  // The terminal's identity as the builders read it.
  void identity() {
    setField(config.TerminalNo, terminal_);
    setField(config.MerchantNo, kMerchant);
    std::snprintf(setting.SerialNo, sizeof setting.SerialNo, "%s", serial_.c_str());
  }
  Request build(Request::Kind kind, int (*builder)(unsigned char*, int)) {
    unsigned char buffer[HOST_BUFFER_SIZE];
    int length = builder(buffer, sizeof buffer);
    EXPECT_GT(length, 0);
    Request r;
    r.kind = kind;
    r.frame.assign(reinterpret_cast<char*>(buffer), static_cast<size_t>(std::max(length, 0)));
    r.record = currentTransaction;
    return r;
  }
  static int parse(const Request& request, const unsigned char* frame, int length) {
    switch (request.kind) {
      case Request::Logon: return parseLogonTransactionTELM(frame, length);
      case Request::Advice: return parseApproveTransactionTELM(frame, length);
      case Request::Reversal: return parseReverseTransactionTELM(frame, length);
      case Request::Financial: break;
    }
    std::string pc = request.record.ProcessCode;
    if (pc == "310000") return parseBalanceTransactionTELM(frame, length);
    if (pc == "170000") return parseBillPaymentTransactionTELM(frame, length);
    if (pc == "190000") return parseVoucherTransactionTELM(frame, length);
    if (pc == "180000") return parseTopupTransactionTELM(frame, length);
    return parsePurchaseTransactionTELM(frame, length);
  }

  const SimProcess& sim_;
  std::string terminal_, serial_;
  acquirer::Connection conn_;
};

}  // namespace acqtest

#endif
