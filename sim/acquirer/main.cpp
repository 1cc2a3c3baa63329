// acquirer-sim: the acquiring host for desktop terminals and end-to-end tests.
//   acquirer-sim [--config FILE] [--listen HOST:PORT] [--ledger FILE] [--tms HOST:PORT]
//                [--admin HOST:PORT] [--max-connections N] [--idle-timeout-ms MS]
//                [--frame-timeout-ms MS] [--write-timeout-ms MS] [--verbose]
//   acquirer-sim ledger --ledger FILE [--summary]
//   acquirer-sim cutover --ledger FILE
// Once every port is open it prints one line on stdout:
//   ready listen=HOST:PORT tms=HOST:PORT admin=HOST:PORT ledger=FILE
// and then logs to stderr until SIGINT or SIGTERM, which stop it cleanly (exit 0).
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "admin.h"
#include "config.h"
#include "faults.h"
#include "frame_server.h"
#include "host.h"
#include "keys.h"
#include "ledger.h"
#include "log.h"
#include "net.h"
#include "ped/crypto.h"
#include "tms_server.h"

using namespace acquirer;

namespace {

// Printed on stdout when the run command gets --help or -h, after which parseOptions returns 0 and
// the process exits 0 without opening anything.
const char kUsage[] =
    "usage: acquirer-sim [OPTIONS]             run the host until SIGINT or SIGTERM\n"
    "       acquirer-sim ledger --ledger FILE [--summary]\n"
    "       acquirer-sim cutover --ledger FILE\n"
    "\n"
    "  --config FILE           the configuration (default: the sample configuration)\n"
    "  --listen HOST:PORT      the host port (default the configuration's; port 0 picks a free one)\n"
    "  --ledger FILE           the ledger database (default the configuration's)\n"
    "  --tms HOST:PORT         the management server\n"
    "  --admin HOST:PORT       the admin port (fault rules)\n"
    "  --max-connections N     host connections kept at once; at the cap one that pipelines, else the\n"
    "                          oldest idle one, is closed for a new one (default 1024, less under a\n"
    "                          low open-file limit)\n"
    "  --idle-timeout-ms MS    how long a connection may wait between frames (default 300000)\n"
    "  --frame-timeout-ms MS   how long a frame may take from its first byte to its last (default 10000)\n"
    "  --write-timeout-ms MS   how long a client may leave an answer untaken before it is closed\n"
    "                          (default 5000)\n"
    "  --verbose               log every message field by field\n"
    "  --help                  this text\n";

// Printed by the ledger subcommand's --help; the exit codes it lists are the ones ledgerCommand
// returns.
const char kLedgerUsage[] =
    "usage: acquirer-sim ledger --ledger FILE [--summary]\n"
    "\n"
    "Prints the ledger's cards, requests and totals and checks that they add up: exit 0 when\n"
    "consistent, 1 when not, 2 when the ledger cannot be read.\n"
    "\n"
    "  --ledger FILE   the ledger database\n"
    "  --summary       cards and totals only, without the requests\n"
    "  --help          this text\n";

const char kCutoverUsage[] =
    "usage: acquirer-sim cutover --ledger FILE\n"
    "\n"
    "The end of the business day: every hold that no advice confirmed and no reversal released is\n"
    "released, as an acquirer does with authorisations left unconfirmed (a top-up whose answer the\n"
    "terminal never saw is never reversed by the terminal). Prints how many; exit 0, or 2 when the\n"
    "ledger cannot be changed.\n"
    "\n"
    "  --ledger FILE   the ledger database\n"
    "  --help          this text\n";

// A command-line mistake: one line, exit 2.
int refuse(const std::string& what) {
  std::fprintf(stderr, "acquirer-sim: %s (see --help)\n", what.c_str());
  return 2;
}

// Only plain decimal digits are taken, at most nine of them, so atol cannot overflow even a 32-bit
// long; signs, spaces and the empty string fail. value is written before the range check, so a
// false answer may still leave a number in it. For example, "0" fails, and "1000001" with max
// 1000000 fails.
bool positiveNumber(const std::string& text, long max, long& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::atol(text.c_str());
  return value > 0 && value <= max;
}

// One option of a command line: its name and whether a value follows it.
struct Option {
  const char* name;
  bool valued;
};

// Every option the run command knows; --help and -h are handled by parseOptions itself, and
// --verbose is the only flag.
const Option kRunOptions[] = {
    {"--config", true},          {"--listen", true},           {"--ledger", true},
    {"--tms", true},             {"--admin", true},            {"--max-connections", true},
    {"--idle-timeout-ms", true}, {"--frame-timeout-ms", true}, {"--write-timeout-ms", true},
    {"--verbose", false},
};
const Option kLedgerOptions[] = {{"--ledger", true}, {"--summary", false}};
const Option kCutoverOptions[] = {{"--ledger", true}};

// A command's options from argv[first] on, in order, into opts (keyed by the name without its
// dashes; a flag holds ""; the last of a repeated option wins). Answers -1 to carry on, else the
// exit code: 0 after --help (the usage printed), 2 after a mistake. `command` prefixes the
// mistakes of a subcommand ("ledger: ").
template <size_t N>
int parseOptions(int argc, char** argv, int first, const Option (&table)[N], const char* usage,
                 const std::string& command, std::map<std::string, std::string>& opts) {
  // first is 1 for the run command and 2 for a subcommand, so the program name and the subcommand
  // word are skipped.
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    // --help answers at once wherever it stands, so options after it are never checked.
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    // Names must match exactly: "--listen=HOST:PORT" is an unknown option.
    const Option* option = std::find_if(std::begin(table), std::end(table), [&a](const Option& o) { return a == o.name; });
    if (option == std::end(table)) return refuse(command + "unknown option '" + a + "'");
    std::string value;
    if (option->valued) {
      // The next word is taken whatever it is, so "--config --verbose" reads a configuration file
      // named "--verbose".
      if (i + 1 >= argc) return refuse(command + a + " needs a value");
      value = argv[++i];
    }
    // Dropping the two dashes gives the keys used below, for example "--max-connections" becomes
    // "max-connections", which is the name in the numerics table.
    opts[a.substr(2)] = value;
  }
  return -1;
}

int ledgerCommand(int argc, char** argv) {
  std::map<std::string, std::string> opts;
  // A code of 0 or more means help was printed or a mistake was reported; -1 means go on.
  if (int code = parseOptions(argc, argv, 2, kLedgerOptions, kLedgerUsage, "ledger: ", opts); code >= 0) return code;
  // operator[] yields "" for an absent key, so a missing --ledger and an empty value both reach
  // the same refusal.
  const std::string path = opts["ledger"];
  if (path.empty()) return refuse("ledger: --ledger FILE is required");
  std::string text;
  bool consistent = false;
  // The second argument asks for the requests too, so --summary turns it off. On failure text
  // holds the message for stderr.
  if (!reportLedger(path, !opts.count("summary"), text, consistent)) {
    std::fputs(text.c_str(), stderr);
    return 2;
  }
  std::fputs(text.c_str(), stdout);
  return consistent ? 0 : 1;
}

int cutoverCommand(int argc, char** argv) {
  std::map<std::string, std::string> opts;
  if (int code = parseOptions(argc, argv, 2, kCutoverOptions, kCutoverUsage, "cutover: ", opts); code >= 0) return code;
  const std::string path = opts["ledger"];
  if (path.empty()) return refuse("cutover: --ledger FILE is required");
  long released = 0;
  std::string error;
  // On failure error carries the reason, and nothing is printed on stdout.
  if (!releaseOpenHolds(path, released, error)) {
    std::fprintf(stderr, "acquirer-sim cutover: %s\n", error.c_str());
    return 2;
  }
  std::printf("released %ld hold(s)\n", released);
  return 0;
}

// Descriptors the process needs besides host connections: the ledger's files, the listeners, the
// management and admin connections.
constexpr long kReservedDescriptors = 128;

}  // namespace

int main(int argc, char** argv) {
  // The subcommand must be argv[1]: "acquirer-sim --verbose ledger" goes to the run parser and
  // fails with an unknown option 'ledger'.
  if (argc >= 2 && !std::strcmp(argv[1], "ledger")) return ledgerCommand(argc, argv);
  if (argc >= 2 && !std::strcmp(argv[1], "cutover")) return cutoverCommand(argc, argv);

  std::map<std::string, std::string> opts;
  if (int code = parseOptions(argc, argv, 1, kRunOptions, kUsage, "", opts); code >= 0) return code;
  const bool verbose = opts.count("verbose") > 0;
  // Starts from the ServerLimits defaults; the open-file limit and then the command line may lower
  // or replace them.
  ServerLimits limits;
  // Without a cap of its own the host keeps room below the open-file limit, so that the cap, not a
  // failing accept, decides which connection goes.
  rlimit files{};
  // With a soft limit of 1024 the cap becomes 896, with 100 it becomes 8, and with 65536 it
  // becomes 1024; an unlimited or unreadable limit keeps the default. An explicit
  // --max-connections is applied afterwards and wins.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
    limits.maxConnections = static_cast<size_t>(
        std::clamp<long>(static_cast<long>(files.rlim_cur) - kReservedDescriptors, 8, 1024));
  // Each numeric option's key, its ceiling and where its value goes, so a single loop checks and
  // applies all four.
  struct Numeric {
    const char* name;
    long max;
    std::function<void(long)> set;
  };
  const Numeric numerics[] = {
      {"max-connections", 1000000, [&](long v) { limits.maxConnections = static_cast<size_t>(v); }},
      {"idle-timeout-ms", 86400000, [&](long v) { limits.idleTimeoutMs = static_cast<int>(v); }},
      {"frame-timeout-ms", 3600000, [&](long v) { limits.frameTimeoutMs = static_cast<int>(v); }},
      {"write-timeout-ms", 3600000, [&](long v) { limits.writeTimeoutMs = static_cast<int>(v); }},
  };
  for (const auto& n : numerics) {
    long value = 0;
    if (!opts.count(n.name)) continue;
    // The ceilings keep every timeout within an int: 86400000 ms is one day.
    if (!positiveNumber(opts[n.name], n.max, value))
      return refuse(std::string("--") + n.name + " wants a whole number from 1 to " + std::to_string(n.max));
    n.set(value);
  }

  Config config;
  std::string error;
  // Without --config the path is the build's ACQUIRER_SAMPLE_CONFIG.
  std::string configPath = opts.count("config") ? opts["config"] : ACQUIRER_SAMPLE_CONFIG;
  if (!loadConfig(configPath, config, error)) {
    std::fprintf(stderr, "acquirer-sim: %s\n", error.c_str());
    return 2;
  }
  // Endpoints from the command line replace the configuration's after it is loaded; each is parsed
  // straight into its field of config.
  for (auto [key, target] : {std::pair<const char*, Endpoint*>{"listen", &config.listen},
                             {"tms", &config.tms}, {"admin", &config.admin}})
    if (opts.count(key) && !parseEndpoint(opts[key], *target))
      return refuse(std::string("--") + key + " wants HOST:PORT");
  if (opts.count("ledger")) config.ledgerPath = opts["ledger"];

  // Signals are taken by sigwait below, never by a handler in another thread.
  sigset_t signals;
  // The mask must be set before any server starts a thread, since new threads inherit it;
  // otherwise a signal could land in one of them instead of in sigwait.
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A write to a socket whose peer has gone then fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);

  // Declared before the ledger and the servers, so it is destroyed after them and its destructor's
  // flush comes after everything that logs has stopped.
  Log log;
  log.setVerbose(verbose);
  Ledger ledger;
  ledger.setLog(&log);
  std::map<std::string, TerminalKeys> stored;
  // The steps short-circuit in order: open, then seed the configured cards, then read the stored
  // terminal keys; the first failure ends with exit 2.
  if (!ledger.open(config.ledgerPath, error) || !ledger.seedCards(config.cards, error) ||
      !ledger.loadKeys(stored, error)) {
    std::fprintf(stderr, "acquirer-sim: %s\n", error.c_str());
    return 2;
  }
  KeyBook keys;
  // Once KeyBook.load has a terminal's keys, the key material in stored is overwritten.
  for (auto& [terminal, k] : stored) {
    keys.load(terminal, k);
    termsdk::crypto::wipe(&k.current, sizeof k.current);
    termsdk::crypto::wipe(&k.previous, sizeof k.previous);
  }
  FaultBook faults;
  faults.replaceAll(config.faults);
  Host host(config, ledger, keys, faults, log);
  TmsBook tmsBook(config);

  FrameServer frames(host, log);
  frames.setLimits(limits);
  // The host port is opened first; any failure before the ready line exits 2, and nothing is
  // printed on stdout.
  if (!frames.start(config.listen, error)) {
    std::fprintf(stderr, "acquirer-sim: %s\n", error.c_str());
    return 2;
  }
  // People and the management client use these ports a connection at a time.
  ServerLimits lineLimits = limits;
  // These ports share the host's timeouts but keep a cap of their own.
  lineLimits.maxConnections = 32;
  std::unique_ptr<LineServer> tms, admin;
  if (config.tms.port > 0 || opts.count("tms")) {
    // true makes it one-shot: the connection closes after its first answer. The lambda holds
    // config, tmsBook and log by reference; all of them outlive the server, which is stopped
    // before main returns.
    tms = std::make_unique<LineServer>([&](const std::string& line) { return tmsAnswer(config, tmsBook, log, line); }, true, log);
    tms->setLimits(lineLimits);
    if (!tms->start(config.tms, error)) {
      std::fprintf(stderr, "acquirer-sim: management server: %s\n", error.c_str());
      return 2;
    }
  }
  if (config.admin.port > 0 || opts.count("admin")) {
    // false keeps the connection open for any number of commands.
    admin = std::make_unique<LineServer>([&](const std::string& line) { return adminCommand(faults, tmsBook, log, line); },
                                         false, log);
    admin->setLimits(lineLimits);
    if (!admin->start(config.admin, error)) {
      std::fprintf(stderr, "acquirer-sim: admin port: %s\n", error.c_str());
      return 2;
    }
  }
  // The port comes from the server, so a requested port 0 shows the one that was actually bound.
  std::string tmsText = tms ? config.tms.host + ":" + std::to_string(tms->port()) : "off";
  std::string adminText = admin ? config.admin.host + ":" + std::to_string(admin->port()) : "off";
  // Printed only after every port is open; the flush matters because stdout may be a pipe a test
  // is reading, where output is not flushed line by line.
  std::printf("ready listen=%s:%d tms=%s admin=%s ledger=%s\n", config.listen.host.c_str(), frames.port(),
              tmsText.c_str(), adminText.c_str(), config.ledgerPath.c_str());
  std::fflush(stdout);
  log.line("acquirer-sim: " + std::to_string(config.terminals.size()) + " terminals, " +
           std::to_string(config.cards.size()) + " cards, " + std::to_string(config.faults.size()) +
           " fault rules from " + config.path + "; host " + config.listen.host + ":" + std::to_string(frames.port()) +
           ", management " + tmsText + ", admin " + adminText);

  int signal = 0;
  // The main thread sleeps here until SIGINT or SIGTERM.
  sigwait(&signals, &signal);
  log.line(std::string("acquirer-sim: ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + ", stopping");
  // The servers are stopped, and their threads ended, before the ledger is closed, so no request
  // is still in flight when it shuts.
  if (admin) admin->stop();
  if (tms) tms->stop();
  frames.stop();
  ledger.close();
  log.line("acquirer-sim: stopped, ledger closed");
  return 0;
}
