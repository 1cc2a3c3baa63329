// acquirer-sim: the acquiring host for desktop terminals and end-to-end tests.
//   acquirer-sim [--config FILE] [--listen HOST:PORT] [--ledger FILE] [--tms HOST:PORT]
//                [--admin HOST:PORT] [--verbose]
//   acquirer-sim ledger --ledger FILE [--summary]
// Once every port is open it prints one line on stdout:
//   ready listen=HOST:PORT tms=HOST:PORT admin=HOST:PORT ledger=FILE
// and then logs to stderr until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "admin.h"
#include "config.h"
#include "faults.h"
#include "host.h"
#include "keys.h"
#include "ledger.h"
#include "log.h"
#include "net.h"
#include "tms_server.h"

using namespace acquirer;

namespace {

const char kUsage[] =
    "usage: acquirer-sim [--config FILE] [--listen HOST:PORT] [--ledger FILE] [--tms HOST:PORT]\n"
    "                    [--admin HOST:PORT] [--verbose]\n"
    "       acquirer-sim ledger --ledger FILE [--summary]\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int ledgerCommand(int argc, char** argv) {
  std::string path;
  bool rows = true;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--ledger") && i + 1 < argc) path = argv[++i];
    else if (!std::strcmp(argv[i], "--summary")) rows = false;
    else return usage();
  }
  if (path.empty()) return usage();
  std::string text;
  bool consistent = false;
  if (!reportLedger(path, rows, text, consistent)) {
    std::fputs(text.c_str(), stderr);
    return 2;
  }
  std::fputs(text.c_str(), stdout);
  return consistent ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && !std::strcmp(argv[1], "ledger")) return ledgerCommand(argc, argv);

  std::map<std::string, std::string> opts;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--verbose") verbose = true;
    else if ((a == "--config" || a == "--listen" || a == "--ledger" || a == "--tms" || a == "--admin") && i + 1 < argc)
      opts[a.substr(2)] = argv[++i];
    else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else
      return usage();
  }

  Config config;
  std::string error;
  std::string configPath = opts.count("config") ? opts["config"] : ACQUIRER_SAMPLE_CONFIG;
  if (!loadConfig(configPath, config, error)) {
    std::fprintf(stderr, "acquirer-sim: %s\n", error.c_str());
    return 2;
  }
  for (auto [key, target] : {std::pair<const char*, Endpoint*>{"listen", &config.listen},
                             {"tms", &config.tms}, {"admin", &config.admin}})
    if (opts.count(key) && !parseEndpoint(opts[key], *target)) {
      std::fprintf(stderr, "acquirer-sim: --%s wants HOST:PORT\n", key);
      return 2;
    }
  if (opts.count("ledger")) config.ledgerPath = opts["ledger"];

  // Signals are taken by sigwait below, never by a handler in another thread.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  Log log;
  log.setVerbose(verbose);
  Ledger ledger;
  if (!ledger.open(config.ledgerPath, error) || !ledger.seedCards(config.cards, error)) {
    std::fprintf(stderr, "acquirer-sim: %s\n", error.c_str());
    return 2;
  }
  KeyBook keys;
  for (const auto& [terminal, k] : ledger.loadKeys()) keys.load(terminal, k);
  FaultBook faults;
  faults.replaceAll(config.faults);
  Host host(config, ledger, keys, faults, log);

  FrameServer frames(host, log);
  if (!frames.start(config.listen, error)) {
    std::fprintf(stderr, "acquirer-sim: %s\n", error.c_str());
    return 2;
  }
  std::unique_ptr<LineServer> tms, admin;
  if (config.tms.port > 0 || opts.count("tms")) {
    tms = std::make_unique<LineServer>([&](const std::string& line) { return tmsAnswer(config, log, line); }, true, log);
    if (!tms->start(config.tms, error)) {
      std::fprintf(stderr, "acquirer-sim: management server: %s\n", error.c_str());
      return 2;
    }
  }
  if (config.admin.port > 0 || opts.count("admin")) {
    admin = std::make_unique<LineServer>([&](const std::string& line) { return adminCommand(faults, log, line); },
                                         false, log);
    if (!admin->start(config.admin, error)) {
      std::fprintf(stderr, "acquirer-sim: admin port: %s\n", error.c_str());
      return 2;
    }
  }
  std::string tmsText = tms ? config.tms.host + ":" + std::to_string(tms->port()) : "off";
  std::string adminText = admin ? config.admin.host + ":" + std::to_string(admin->port()) : "off";
  std::printf("ready listen=%s:%d tms=%s admin=%s ledger=%s\n", config.listen.host.c_str(), frames.port(),
              tmsText.c_str(), adminText.c_str(), config.ledgerPath.c_str());
  std::fflush(stdout);
  log.line("acquirer-sim: " + std::to_string(config.terminals.size()) + " terminals, " +
           std::to_string(config.cards.size()) + " cards, " + std::to_string(config.faults.size()) +
           " fault rules from " + config.path + "; host " + config.listen.host + ":" + std::to_string(frames.port()) +
           ", management " + tmsText + ", admin " + adminText);

  int signal = 0;
  sigwait(&signals, &signal);
  log.line(std::string("acquirer-sim: ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + ", stopping");
  if (admin) admin->stop();
  if (tms) tms->stop();
  frames.stop();
  ledger.close();
  return 0;
}
