// acquirer-loadgen: many terminals' worth of purchases and advices against a running acquirer-sim,
// to measure its throughput and latency.
//   acquirer-loadgen [--server HOST:PORT] [--connections N] [--pairs N] [--terminal T]
//                    [--merchant M] [--serial S] [--card PAN] [--pin PIN] [--amount RIALS]
//                    [--rate PAIRS_PER_SECOND] [--ledger FILE]
// One logon gives the working keys; then the connections are opened, and each sends a purchase,
// waits for its answer, sends the advice, waits for that, and starts again until the pairs are
// used up. Without --rate every connection goes as fast as the host answers (closed loop: latency
// then only grows with the queue); with --rate the pairs start on a fixed schedule on whichever
// connection is free (open loop), and latency is counted from the scheduled start, so a host that
// falls behind is seen. With --ledger the ledger is checked afterwards (the host may still run).
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host.h"
#include "client.h"
#include "keys.h"
#include "ledger.h"
#include "ped/crypto.h"
#include "tagged.h"

using namespace acquirer;
namespace crypto = termsdk::crypto;
using Clock = std::chrono::steady_clock;

namespace {

// Drives purchase-then-advice pairs against a running host from one thread. logon fetches the
// working keys under the master key from injectedKeys; main then opens every connection
// non-blocking and registers it with epoll under its index, and begin sends a MAC'd 0200 on an
// idle connection. answered reads each framed reply: an approved purchase is followed by a 0220
// advice that names the original by date, time, STAN and RRN, and the connection returns to the
// idle stack after the advice answer, a decline or an unreadable reply. The counters and latency
// vectors these lambdas share are summed up at the end, optionally with the last line of the
// ledger report.
struct Options {
  Endpoint server{"127.0.0.1", 8583};
  int connections = 200;
  long pairs = 20000;
  std::string terminal = "12345678", merchant = "123456789012345", serial = "G3D000000001";
  std::string card = "6037990000000001", pin = "1234";
  long long amount = 1000;
  // Zero means closed loop; a positive rate puts pair n at start + n / rate seconds through slot.
  double rate = 0;
  // Empty means the ledger is not checked.
  std::string ledger;
};

// Seeded from random_device in main before the first STAN is made; fetch_add keeps each value
// distinct.
std::atomic<unsigned> g_stan{0};

// The counter modulo 999999 plus one keeps the STAN in 000001..999999: counter 41 gives "000042",
// counter 999999 wraps to "000001". Six digits and the NUL fit in buf.
std::string nextStan() {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06u", g_stan.fetch_add(1) % 999999 + 1);
  return buf;
}

// Nearest rank on a vector the caller has already sorted: for 200 values and p = 0.99, 0.99 * 199
// + 0.5 = 197.51 truncates to index 197. An empty vector reports 0.
double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// Sends an 0800 with processing code 250000, MAC'd with the injected MAC key, and wants response
// code 00; each of the three 16-byte cryptograms in field 63 is then hex-decoded and decrypted
// with desEcb under the 16-byte master into its KeySet slot. A missing tag, bad hex or wrong
// length fails the logon.
bool logon(const Options& o, KeySet& keys) {
  std::uint8_t master[16];
  KeySet injected;
  injectedKeys(o.serial, master, injected);
  Connection c;
  if (!c.open(o.server, 5000)) return false;
  Fields f;
  std::string time6, date8, frame, answer;
  hostClock(time6, date8);
  f.values = {{0, "0800"}, {3, "250000"}, {11, nextStan()}, {12, time6}, {13, date8},
              {34, o.serial}, {41, o.terminal}, {42, o.merchant}};
  Fields a;
  // When sending or reading fails, a has no field 39 and the message shows an empty response code.
  if (!buildFrame(f, injected.mac, frame) || !c.send(frame) || !c.receive(answer, 10000) || !readMessage(answer, a) ||
      a.get(39) != "00") {
    std::fprintf(stderr, "acquirer-loadgen: logon refused (response code '%s')\n", a.get(39).c_str());
    return false;
  }
  auto elements = readElements(a.get(63));
  // slots and tags pair by index: MCK fills mac, PNK fills pin, DTK fills data.
  std::uint8_t* slots[] = {keys.mac, keys.pin, keys.data};
  const char* tags[] = {"MCK", "PNK", "DTK"};
  for (int i = 0; i < 3; ++i) {
    const std::string* hex = findElement(elements, tags[i]);
    std::string cryptogram;
    if (!hex || !crypto::parseHex(*hex, cryptogram) || cryptogram.size() != 16 ||
        !crypto::desEcb(master, 16, false, reinterpret_cast<const std::uint8_t*>(cryptogram.data()), slots[i], 16))
      return false;
  }
  return true;
}

const char kUsage[] =
    "usage: acquirer-loadgen [OPTIONS]\n"
    "Logs on once, then sends purchase-plus-advice pairs on many connections to a running\n"
    "acquirer-sim and prints throughput and latency. Exit 0 when every pair was approved.\n"
    "\n"
    "  --server HOST:PORT     the host (default 127.0.0.1:8583)\n"
    "  --connections N        connections at once (default 200)\n"
    "  --pairs N              purchase-plus-advice pairs in all (default 20000)\n"
    "  --rate PAIRS_PER_SEC   start pairs on a fixed schedule (default: as fast as answered)\n"
    "  --terminal T --merchant M --serial S   the terminal to be (default the demo terminal)\n"
    "  --card PAN --pin PIN   the card (default the load card, 6037990000000001 / 1234)\n"
    "  --amount RIALS         the amount of each purchase (default 1000)\n"
    "  --ledger FILE          check the host's ledger afterwards\n"
    "  --help                 this text\n";

// Exit code 2 keeps usage errors apart from run failures, which exit 1.
int refuse(const std::string& what) {
  std::fprintf(stderr, "acquirer-loadgen: %s (see --help)\n", what.c_str());
  return 2;
}

// A whole number from 1 to max, or a positive decimal when fraction.
bool readNumber(const std::string& text, double max, bool fraction, double& value) {
  // The digit check rejects signs, exponents, spaces and hex that strtod would accept, and at 15
  // characters a whole number stays exact in a double. A text like "1.5.2" passes the character
  // check, but strtod stops at the second dot, so end is not at the NUL and the number is refused;
  // "0" fails value > 0.
  if (text.empty() || text.find_first_not_of(fraction ? "0123456789." : "0123456789") != std::string::npos ||
      text.size() > 15)
    return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && value > 0 && value <= max;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Every option but --help takes exactly one value, which ++i consumes.
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    if (k == "--help" || k == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    static const char* const kKnown[] = {"--server", "--connections", "--pairs", "--terminal", "--merchant",
                                         "--serial", "--card", "--pin", "--amount", "--ledger", "--rate"};
    // Unknown names are refused before a value is taken, so a misspelt option does not swallow the
    // next argument.
    if (std::find(std::begin(kKnown), std::end(kKnown), k) == std::end(kKnown))
      return refuse("unknown option '" + k + "'");
    if (i + 1 >= argc) return refuse(k + " needs a value");
    std::string v = argv[++i];
    double number = 0;
    if (k == "--server") {
      if (!parseEndpoint(v, o.server)) return refuse("--server wants HOST:PORT");
    } else if (k == "--connections") {
      if (!readNumber(v, 60000, false, number)) return refuse("--connections wants a whole number from 1 to 60000");
      o.connections = static_cast<int>(number);
    } else if (k == "--pairs") {
      if (!readNumber(v, 1e12, false, number)) return refuse("--pairs wants a positive whole number");
      o.pairs = static_cast<long>(number);
    } else if (k == "--amount") {
      if (!readNumber(v, 999999999999.0, false, number)) return refuse("--amount wants 1 to 999999999999 rials");
      o.amount = static_cast<long long>(number);
    } else if (k == "--rate") {
      if (!readNumber(v, 1e7, true, number)) return refuse("--rate wants a positive number of pairs per second");
      o.rate = number;
    } else if (k == "--terminal") o.terminal = v;
    else if (k == "--merchant") o.merchant = v;
    else if (k == "--serial") o.serial = v;
    else if (k == "--card") o.card = v;
    else if (k == "--pin") o.pin = v;
    else if (k == "--ledger") o.ledger = v;
  }
  // A random start: two runs a moment apart against one ledger must not send the same STAN in the
  // same second (the host would answer the later one as a duplicate).
  g_stan = std::random_device{}() % 999999;
  KeySet keys;
  if (!logon(o, keys)) return 1;

  char amount[16];
  // Twelve zero-padded digits: 1000 becomes "000000001000"; the 999999999999 cap on --amount keeps
  // it within twelve.
  std::snprintf(amount, sizeof amount, "%012lld", o.amount);
  std::uint8_t clearBlock[8], pinBlock[8];
  // The PIN block is built once from card and PIN in format 0 and encrypted under the working PIN
  // key; every purchase sends the same block.
  if (!crypto::pinBlockFormat0(o.card, o.pin, clearBlock) || !crypto::desEcb(keys.pin, 16, true, clearBlock, pinBlock, 8))
    return 1;

  // One thread drives every connection through epoll, so that the load tool's own threads do not
  // crowd the host off the processors it shares with them.
  struct Conn {
    int fd = -1;
    enum Phase { Idle, Purchase, Advice } phase = Idle;
    std::string in, out;
    // start is the pair's scheduled start and the base of pair latency; sent is when the latest
    // request went out.
    Clock::time_point start, sent;
    // The purchase's STAN, date and time, kept so the advice can name its original.
    std::string stan, date8, time6;
  };
  std::vector<Conn> conns(static_cast<size_t>(o.connections));
  int epoll = epoll_create1(EPOLL_CLOEXEC);
  // Each connection is opened blocking with a 5 s time-out and its descriptor taken over; the
  // epoll data is the index into conns.
  for (size_t i = 0; i < conns.size(); ++i) {
    Connection c;
    if (!c.open(o.server, 5000)) {
      std::fprintf(stderr, "acquirer-loadgen: cannot open connection %zu\n", i);
      return 1;
    }
    conns[i].fd = c.release();
    // Non-blocking, so the recv loop can drain to EAGAIN and send stops when the socket buffer is
    // full.
    fcntl(conns[i].fd, F_SETFL, fcntl(conns[i].fd, F_GETFL) | O_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = i;
    epoll_ctl(epoll, EPOLL_CTL_ADD, conns[i].fd, &ev);
  }

  long started = 0, approved = 0, declined = 0, failed = 0;
  std::vector<double> pairMs, requestMs;
  std::vector<size_t> idle;
  // Pushed in reverse so that pop_back hands out connection 0 first.
  for (size_t i = conns.size(); i-- > 0;) idle.push_back(i);
  auto start = Clock::now();
  // With rate 500, pair 1000 is due at start + 2 s; only called when rate is positive, since it
  // divides by it.
  auto slot = [&](long n) {
    return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(static_cast<double>(n) / o.rate));
  };
  // Sends until the queue is empty or a send takes nothing; what is left keeps EPOLLOUT armed so
  // the event loop calls flush again, and an empty queue goes back to EPOLLIN only.
  auto flush = [&](size_t i) {
    Conn& c = conns[i];
    while (!c.out.empty()) {
      ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      c.out.erase(0, static_cast<size_t>(n));
    }
    epoll_event ev{};
    ev.events = EPOLLIN | (c.out.empty() ? 0u : static_cast<unsigned>(EPOLLOUT));
    ev.data.u64 = i;
    epoll_ctl(epoll, EPOLL_CTL_MOD, c.fd, &ev);
  };
  // scheduled is the slot under a rate, otherwise now, so pair latency includes any lag behind the
  // schedule.
  auto begin = [&](size_t i, Clock::time_point scheduled) {
    Conn& c = conns[i];
    c.start = scheduled;
    c.sent = Clock::now();
    c.stan = nextStan();
    hostClock(c.time6, c.date8);
    Fields p;
    p.values = {{0, "0200"}, {2, o.card}, {3, "000000"}, {4, amount}, {11, c.stan}, {12, c.time6}, {13, c.date8},
                {14, "2912"}, {34, o.serial}, {35, o.card + "=2912"}, {41, o.terminal}, {42, o.merchant},
                {48, "17PAVG3QMR202206291002"}, {52, std::string(reinterpret_cast<char*>(pinBlock), 8)}};
    std::string frame;
    buildFrame(p, keys.mac, frame);
    c.out += frame;
    c.phase = Conn::Purchase;
    ++started;
    flush(i);
  };
  // One answer on connection i.
  auto answered = [&](size_t i, const std::string& message) {
    Conn& c = conns[i];
    Fields a;
    auto now = Clock::now();
    // A purchase's latency runs from the scheduled start, an advice's from when it was sent.
    requestMs.push_back(std::chrono::duration<double, std::milli>(now - (c.phase == Conn::Purchase ? c.start : c.sent)).count());
    // An unreadable reply ends the pair as failed and frees the connection, whichever phase it was
    // in.
    if (!readMessage(message, a)) {
      ++failed;
      c.phase = Conn::Idle;
      idle.push_back(i);
      return;
    }
    if (c.phase == Conn::Purchase) {
      // A declined purchase ends the pair with no advice and counts as declined, not failed.
      if (a.get(39) != "00") {
        ++declined;
        c.phase = Conn::Idle;
        idle.push_back(i);
        return;
      }
      // Field 48 of the advice names the original by its date and time, STAN and the RRN from the
      // purchase answer's field 37; field 11 reuses the purchase's STAN while fields 12 and 13
      // take a fresh time.
      std::string f48, time6, date8;
      appendElement(f48, "OTD", c.date8 + c.time6);
      appendElement(f48, "OTS", c.stan);
      appendElement(f48, "OTR", a.get(37));
      appendElement(f48, "PAV", "G3QMR202206291002");
      hostClock(time6, date8);
      Fields v;
      v.values = {{0, "0220"}, {2, o.card}, {3, "000000"}, {4, amount}, {11, c.stan}, {12, time6}, {13, date8},
                  {34, o.serial}, {41, o.terminal}, {42, o.merchant}, {48, f48}};
      std::string frame;
      buildFrame(v, keys.mac, frame);
      c.out += frame;
      c.phase = Conn::Advice;
      c.sent = now;
      flush(i);
      return;
    }
    // Pair latency runs from the scheduled start to the advice's answer.
    if (a.get(39) == "00") {
      ++approved;
      pairMs.push_back(std::chrono::duration<double, std::milli>(now - c.start).count());
    } else {
      ++failed;
    }
    c.phase = Conn::Idle;
    idle.push_back(i);
  };

  std::vector<epoll_event> events(conns.size());
  auto lastProgress = Clock::now();
  // Ends when every pair has an outcome; started counts pairs begun, which may run ahead of the
  // answered ones.
  while (approved + declined + failed < o.pairs) {
    // Start what is due: on the schedule, or at once on every idle connection without a rate.
    while (started < o.pairs && !idle.empty() && (o.rate <= 0 || slot(started) <= Clock::now())) {
      size_t i = idle.back();
      idle.pop_back();
      begin(i, o.rate > 0 ? slot(started) : Clock::now());
    }
    // Capped at 100 ms so the 30 s watchdog is checked even when nothing arrives.
    int timeoutMs = 100;
    if (o.rate > 0 && started < o.pairs && !idle.empty()) {
      // Rounded up: a zero time-out would spin and take the processor from the host it measures.
      auto wait = std::chrono::ceil<std::chrono::milliseconds>(slot(started) - Clock::now()).count();
      timeoutMs = static_cast<int>(std::max<long long>(0, std::min<long long>(wait, 100)));
    }
    int n = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), timeoutMs);
    for (int k = 0; k < n; ++k) {
      size_t i = events[k].data.u64;
      Conn& c = conns[i];
      // Pending output is pushed first, then the read side is handled if the event carries it.
      if (events[k].events & EPOLLOUT) flush(i);
      if (!(events[k].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) continue;
      char buf[4096];
      ssize_t got;
      while ((got = ::recv(c.fd, buf, sizeof buf, 0)) > 0) c.in.append(buf, static_cast<size_t>(got));
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        std::fprintf(stderr, "acquirer-loadgen: the host closed connection %zu\n", i);
        return 1;
      }
      // Each message is a 4-digit ASCII decimal length and then that many bytes: "0123" is
      // followed by 123 bytes. A partial message waits in c.in for the next event.
      while (c.in.size() >= 4) {
        size_t length = static_cast<size_t>(std::atoi(c.in.substr(0, 4).c_str()));
        if (c.in.size() < 4 + length) break;
        std::string message = c.in.substr(4, length);
        c.in.erase(0, 4 + length);
        answered(i, message);
        lastProgress = Clock::now();
      }
    }
    // After 30 s with no answer, every started pair still open counts as failed; pairs never
    // started are not counted.
    if (Clock::now() - lastProgress > std::chrono::seconds(30)) {
      failed += started - approved - declined - failed;
      std::fprintf(stderr, "acquirer-loadgen: no answer for 30 s, giving up\n");
      break;
    }
  }
  // Elapsed time runs to the end of the loop, including any wait before the watchdog gave up.
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& c : conns) ::close(c.fd);
  ::close(epoll);

  std::sort(pairMs.begin(), pairMs.end());
  std::sort(requestMs.begin(), requestMs.end());
  // Pairs per second counts only approved pairs; requests per second counts every answer, declines
  // included.
  std::printf("pairs=%ld connections=%d seconds=%.2f throughput=%.0f pairs/s (%.0f requests/s)\n", approved,
              o.connections, seconds, static_cast<double>(approved) / seconds,
              static_cast<double>(requestMs.size()) / seconds);
  std::printf("pair latency ms: p50=%.2f p90=%.2f p99=%.2f max=%.2f\n", percentile(pairMs, 0.5),
              percentile(pairMs, 0.9), percentile(pairMs, 0.99), pairMs.empty() ? 0 : pairMs.back());
  std::printf("request latency ms: p50=%.2f p90=%.2f p99=%.2f max=%.2f\n", percentile(requestMs, 0.5),
              percentile(requestMs, 0.9), percentile(requestMs, 0.99), requestMs.empty() ? 0 : requestMs.back());
  std::printf("declined=%ld failed=%ld\n", declined, failed);
  // Only failed pairs make the exit code 1; declines do not.
  int rc = failed > 0 ? 1 : 0;
  if (!o.ledger.empty()) {
    std::string text;
    bool consistent = false;
    reportLedger(o.ledger, false, text, consistent);
    // Searching from the second-last character skips the report's trailing newline and finds the
    // one before the last line, which is all that is printed.
    size_t last = text.rfind('\n', text.size() - 2);
    std::printf("ledger: %s", text.substr(last == std::string::npos ? 0 : last + 1).c_str());
    if (!consistent) rc = 1;
  }
  return rc;
}
