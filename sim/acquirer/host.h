// The TELM host: takes one request message (without its length header), checks who sent it and
// its MAC, serves it (logon, purchase, bill, voucher, top-up, balance, advice, reversal), applies
// the fault rules and says what to send back. A request that changes the ledger is finished after
// the ledger's commit, on the ledger's writer thread, so no thread waits for the disk.
#ifndef ACQUIRER_HOST_H
#define ACQUIRER_HOST_H

#include <cstdint>
#include <functional>
#include <string>

#include "config.h"
#include "faults.h"
#include "keys.h"
#include "ledger.h"
#include "log.h"

namespace acquirer {

// The host's clock as fields 12 (hhmmss) and 13 (yyyymmdd) carry it.
void hostClock(std::string& time6, std::string& date8);

struct Outcome {
  enum Kind { Answer, NoAnswer, Close } kind = Close;
  std::string frame;  // the answer with its 4-digit length header
  int delayMs = 0;    // wait this long before sending it
};

// Requests and answers are at most this long (the terminal's buffers).
constexpr size_t kMaxMessage = 1024;

class Host {
 public:
  Host(const Config& config, Ledger& ledger, KeyBook& keys, FaultBook& faults, Log& log)
      : config_(config), ledger_(ledger), keys_(keys), faults_(faults), log_(log) {}

  // Serves one request; done gets the outcome once, on this thread or (for a request that changes
  // the ledger) on the ledger's writer thread once the change is durable. Its log line is kept in
  // the log (Log::deferred) before done is called: flush the log before sending the answer.
  // peer names the connection in log lines.
  void handle(const std::uint8_t* message, size_t length, const std::string& peer,
              std::function<void(Outcome)> done);
  // The same, waiting for the outcome.
  Outcome handle(const std::uint8_t* message, size_t length, const std::string& peer);
  // Where the rest of a request runs once the ledger has committed its change (packing, MAC and
  // log line): by default on the ledger's writer thread itself, which then holds up the next
  // commit; a server hands it to its workers. Set before the first request.
  void setResumer(std::function<void(std::function<void()>)> resumer) { resumer_ = std::move(resumer); }

 private:
  const Config& config_;
  Ledger& ledger_;
  KeyBook& keys_;
  FaultBook& faults_;
  Log& log_;
  std::function<void(std::function<void()>)> resumer_;
};

// The frame of a message: its length as four digits, then the message.
std::string frameOf(const std::uint8_t* message, size_t length);

}  // namespace acquirer

#endif
