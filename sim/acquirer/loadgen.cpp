// acquirer-loadgen: many terminals' worth of purchases and advices against a running acquirer-sim,
// to measure its throughput and latency.
//   acquirer-loadgen [--server HOST:PORT] [--connections N] [--pairs N] [--terminal T]
//                    [--merchant M] [--serial S] [--card PAN] [--pin PIN] [--amount RIALS]
//                    [--rate PAIRS_PER_SECOND] [--ledger FILE]
// One logon gives the working keys; then each connection sends a purchase, waits for its answer,
// sends the advice, waits for that, and starts again until the pairs are used up. Without --rate
// every connection goes as fast as the host answers (closed loop: latency then only grows with the
// queue); with --rate the pairs start on a fixed schedule spread over the connections (open loop),
// and latency is counted from the scheduled start, so a host that falls behind is seen. With
// --ledger the ledger is checked afterwards (the host may still be running).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client.h"
#include "keys.h"
#include "ledger.h"
#include "ped/crypto.h"
#include "tagged.h"

using namespace acquirer;
namespace crypto = termsdk::crypto;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
  Endpoint server{"127.0.0.1", 8583};
  int connections = 200;
  long pairs = 20000;
  std::string terminal = "12345678", merchant = "123456789012345", serial = "G3D000000001";
  std::string card = "6037990000000001", pin = "1234";
  long long amount = 1000;
  double rate = 0;
  std::string ledger;
};

std::atomic<unsigned> g_stan{0};

void clockFields(std::string& time6, std::string& date8) {
  std::time_t t = std::time(nullptr);
  std::tm tm;
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H%M%S", &tm);
  time6 = buf;
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  date8 = buf;
}

std::string nextStan() {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06u", g_stan.fetch_add(1) % 999999 + 1);
  return buf;
}

double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

bool logon(const Options& o, KeySet& keys) {
  std::uint8_t master[16];
  KeySet injected;
  injectedKeys(o.serial, master, injected);
  Connection c;
  if (!c.open(o.server, 5000)) return false;
  Fields f;
  std::string time6, date8, frame, answer;
  clockFields(time6, date8);
  f.values = {{0, "0800"}, {3, "250000"}, {11, nextStan()}, {12, time6}, {13, date8},
              {34, o.serial}, {41, o.terminal}, {42, o.merchant}};
  Fields a;
  if (!buildFrame(f, injected.mac, frame) || !c.send(frame) || !c.receive(answer, 10000) || !readMessage(answer, a) ||
      a.get(39) != "00") {
    std::fprintf(stderr, "acquirer-loadgen: logon refused (response code '%s')\n", a.get(39).c_str());
    return false;
  }
  auto elements = readElements(a.get(63));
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

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--server") {
      if (!parseEndpoint(v, o.server)) return 2;
    } else if (k == "--connections") o.connections = std::max(1, std::atoi(v.c_str()));
    else if (k == "--pairs") o.pairs = std::max(1L, std::atol(v.c_str()));
    else if (k == "--terminal") o.terminal = v;
    else if (k == "--merchant") o.merchant = v;
    else if (k == "--serial") o.serial = v;
    else if (k == "--card") o.card = v;
    else if (k == "--pin") o.pin = v;
    else if (k == "--amount") o.amount = std::atoll(v.c_str());
    else if (k == "--ledger") o.ledger = v;
    else if (k == "--rate") o.rate = std::atof(v.c_str());
    else {
      std::fprintf(stderr, "acquirer-loadgen: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr, "acquirer-loadgen: options come as --name value\n");
    return 2;
  }
  g_stan = static_cast<unsigned>(std::time(nullptr) % 500000);
  KeySet keys;
  if (!logon(o, keys)) return 1;

  std::atomic<long> remaining{o.pairs};
  std::atomic<long> approved{0}, declined{0}, failed{0};
  std::mutex mergeMutex;
  std::vector<double> pairMs, requestMs;
  char amount[16];
  std::snprintf(amount, sizeof amount, "%012lld", o.amount);
  std::uint8_t clearBlock[8], pinBlock[8];
  if (!crypto::pinBlockFormat0(o.card, o.pin, clearBlock) || !crypto::desEcb(keys.pin, 16, true, clearBlock, pinBlock, 8))
    return 1;

  auto start = Clock::now();
  std::atomic<long> scheduled{0};
  auto worker = [&] {
    std::vector<double> pairs, requests;
    Connection c;
    while (remaining.fetch_sub(1) > 0) {
      auto t0 = Clock::now();
      if (o.rate > 0) {
        // The next slot of the common schedule; late slots start at once and count their delay.
        t0 = start + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(static_cast<double>(scheduled.fetch_add(1)) / o.rate));
        std::this_thread::sleep_until(t0);
      }
      if (!c.isOpen() && !c.open(o.server, 5000)) {
        ++failed;
        continue;
      }
      Fields p;
      std::string time6, date8, frame, answer, stan = nextStan();
      clockFields(time6, date8);
      p.values = {{0, "0200"}, {2, o.card}, {3, "000000"}, {4, amount}, {11, stan}, {12, time6}, {13, date8},
                  {14, "2912"}, {34, o.serial}, {35, o.card + "=2912"}, {41, o.terminal}, {42, o.merchant},
                  {48, "17PAVG3QMR202206291002"}, {52, std::string(reinterpret_cast<char*>(pinBlock), 8)}};
      Fields a;
      if (!buildFrame(p, keys.mac, frame) || !c.send(frame) || !c.receive(answer, 30000) || !readMessage(answer, a)) {
        ++failed;
        c.close();
        continue;
      }
      auto t1 = Clock::now();
      requests.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      if (a.get(39) != "00") {
        ++declined;
        continue;
      }
      std::string f48;
      appendElement(f48, "OTD", date8 + time6);
      appendElement(f48, "OTS", stan);
      appendElement(f48, "OTR", a.get(37));
      appendElement(f48, "PAV", "G3QMR202206291002");
      Fields v;
      clockFields(time6, date8);
      v.values = {{0, "0220"}, {2, o.card}, {3, "000000"}, {4, amount}, {11, stan}, {12, time6}, {13, date8},
                  {34, o.serial}, {41, o.terminal}, {42, o.merchant}, {48, f48}};
      Fields va;
      if (!buildFrame(v, keys.mac, frame) || !c.send(frame) || !c.receive(answer, 30000) || !readMessage(answer, va) ||
          va.get(39) != "00") {
        ++failed;
        c.close();
        continue;
      }
      auto t2 = Clock::now();
      requests.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
      pairs.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
      ++approved;
    }
    std::lock_guard<std::mutex> lock(mergeMutex);
    pairMs.insert(pairMs.end(), pairs.begin(), pairs.end());
    requestMs.insert(requestMs.end(), requests.begin(), requests.end());
  };

  start = Clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < o.connections; ++i) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::sort(pairMs.begin(), pairMs.end());
  std::sort(requestMs.begin(), requestMs.end());
  std::printf("pairs=%ld connections=%d seconds=%.2f throughput=%.0f pairs/s (%.0f requests/s)\n", approved.load(),
              o.connections, seconds, static_cast<double>(approved) / seconds,
              static_cast<double>(requestMs.size()) / seconds);
  std::printf("pair latency ms: p50=%.2f p90=%.2f p99=%.2f max=%.2f\n", percentile(pairMs, 0.5),
              percentile(pairMs, 0.9), percentile(pairMs, 0.99), pairMs.empty() ? 0 : pairMs.back());
  std::printf("request latency ms: p50=%.2f p90=%.2f p99=%.2f max=%.2f\n", percentile(requestMs, 0.5),
              percentile(requestMs, 0.9), percentile(requestMs, 0.99), requestMs.empty() ? 0 : requestMs.back());
  std::printf("declined=%ld failed=%ld\n", declined.load(), failed.load());
  int rc = failed > 0 ? 1 : 0;
  if (!o.ledger.empty()) {
    std::string text;
    bool consistent = false;
    reportLedger(o.ledger, false, text, consistent);
    size_t last = text.rfind('\n', text.size() - 2);
    std::printf("ledger: %s", text.substr(last == std::string::npos ? 0 : last + 1).c_str());
    if (!consistent) rc = 1;
  }
  return rc;
}
