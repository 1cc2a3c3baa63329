// acquirer-floor: the floor a host port can reach on this machine. It answers every frame with a
// canned answer, picked by the request's message type alone (no parsing, no MAC, no ledger), over
// the same framing and the same connection loop as acquirer-sim, so that acquirer-loadgen run
// against both shows what the host's own work costs.
//   acquirer-floor [--listen HOST:PORT]
// Once listening it prints "ready listen=HOST:PORT" on stdout and runs until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "client.h"
#include "frame_server.h"
#include "tagged.h"

using namespace acquirer;

namespace {

const char kUsage[] =
    "usage: acquirer-floor [--listen HOST:PORT]\n"
    "Answers acquirer-loadgen's logons, purchases and advices with canned approvals, without\n"
    "parsing, MAC or ledger: the speed a host port can reach here, to compare acquirer-sim with.\n"
    "\n"
    "  --listen HOST:PORT   where to listen (default 127.0.0.1:0, a free port)\n"
    "  --help               this text\n";

constexpr size_t kMtiLength = 4;
// A working key's cryptogram: the load generator decrypts it and never checks it.
const std::string kAnyKey(32, '0');

// The canned answers, by the request's message type.
std::map<std::string, std::string> cannedAnswers() {
  std::string f63;
  for (const char* tag : {"MCK", "PNK", "DTK"}) appendElement(f63, tag, kAnyKey);
  const std::map<std::string, Fields> answers = {
      {"0800", Fields{{{0, "0810"}, {3, "250000"}, {39, "00"}, {63, f63}}}},
      {"0200", Fields{{{0, "0210"}, {3, "000000"}, {37, "100000000001"}, {39, "00"}}}},
      {"0220", Fields{{{0, "0230"}, {3, "000000"}, {39, "00"}}}},
  };
  const std::uint8_t macKey[16] = {};
  std::map<std::string, std::string> frames;
  for (const auto& [mti, fields] : answers) buildFrame(fields, macKey, frames[mti]);
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  Endpoint listen{"127.0.0.1", 0};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a != "--listen" || i + 1 >= argc || !parseEndpoint(argv[++i], listen)) {
      std::fprintf(stderr, "acquirer-floor: unknown option or bad value '%s' (see --help)\n", a.c_str());
      return 2;
    }
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  const auto canned = cannedAnswers();
  Log log;
  // Answered on the loop's own thread: a canned answer never waits.
  FrameServer server(
      [&canned](const std::uint8_t* message, size_t length, const std::string&, std::function<void(Outcome)> done) {
        auto it = length >= kMtiLength ? canned.find(std::string(reinterpret_cast<const char*>(message), kMtiLength))
                                       : canned.end();
        Outcome outcome;
        if (it != canned.end()) {
          outcome.kind = Outcome::Answer;
          outcome.frame = it->second;
        }
        done(std::move(outcome));
      },
      log, 0);
  std::string error;
  if (!server.start(listen, error)) {
    std::fprintf(stderr, "acquirer-floor: %s\n", error.c_str());
    return 2;
  }
  std::printf("ready listen=%s:%d\n", listen.host.c_str(), server.port());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signals, &signal);
  server.stop();
  return 0;
}
