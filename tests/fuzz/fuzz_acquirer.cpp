// libFuzzer target: whatever a client sends the acquirer simulator, a whole frame at a time,
// through its request handling (frame header, codec, terminal and MAC checks, the services and
// the ledger) on a real SQLite ledger seeded from the sample configuration. Besides "no crash" it
// checks that every frame gets an answer, a refusal or no answer (never anything else), that an
// answer is a frame of at most the terminal's buffer, and that the ledger stays consistent after
// each input (holds, balances and statuses agree).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "acquirer/config.h"
#include "acquirer/faults.h"
#include "acquirer/host.h"
#include "acquirer/keys.h"
#include "acquirer/ledger.h"
#include "acquirer/log.h"

namespace {

struct Sim {
  acquirer::Config config;
  acquirer::Log log{std::fopen("/dev/null", "w")};
  acquirer::Ledger ledger;
  acquirer::KeyBook keys;
  acquirer::FaultBook faults;
  std::unique_ptr<acquirer::Host> host;
  std::string folder;

  Sim() {
    std::string error;
    const char* source = std::getenv("PAYTERM_SOURCE_DIR");
    std::string sample = std::string(source ? source : ".") + "/sim/acquirer/sample.ini";
    // On a memory file system where there is one: every input commits, and a sync to a disk would
    // be most of each run.
    folder = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/fuzz-acquirer-XXXXXX";
    if (!mkdtemp(folder.data()) || !acquirer::loadConfig(sample, config, error)) __builtin_trap();
    config.ledgerPath = folder + "/ledger.db";
    std::map<std::string, acquirer::TerminalKeys> stored;
    if (!ledger.open(config.ledgerPath, error) || !ledger.seedCards(config.cards, error) ||
        !ledger.loadKeys(stored, error))
      __builtin_trap();
    for (auto& [terminal, k] : stored) keys.load(terminal, k);
    faults.replaceAll(config.faults);
    host = std::make_unique<acquirer::Host>(config, ledger, keys, faults, log);
  }
  ~Sim() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static Sim sim;
  if (size > 2 * acquirer::kMaxMessage) return 0;
  acquirer::Outcome out = sim.host->handle(data, size, "fuzz");
  if (out.kind == acquirer::Outcome::Answer) {
    if (out.frame.size() < 4 || out.frame.size() > acquirer::kMaxMessage + 4) __builtin_trap();
  } else if (out.kind != acquirer::Outcome::NoAnswer && out.kind != acquirer::Outcome::Close) {
    __builtin_trap();
  }
  std::string report;
  bool consistent = false;
  if (!acquirer::reportLedger(sim.config.ledgerPath, false, report, consistent) || !consistent) __builtin_trap();
  return 0;
}
