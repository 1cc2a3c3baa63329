// One purchase through the real driver, in-process with the desktop SDK, against acquirer-sim on
// loopback: the request, the receipts and the advice, with the SDK's waits scaled away. Reports
// per purchase the terminal's CPU time (the median, and the means of user and kernel time; the
// simulator runs in its own process), the wall time, the syncs and the files created as the
// desktop SDK counts them (printed tickets apart), the device.ini reads, and the durable commits
// from insert to advice: database writes of the row and the setting.ini writes of
// IncompleteTransaction.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comm/comm.h"
#include "core/io_counts.h"
#include "core/settings.h"
#include "sim_harness.h"
#include "storage/database.h"
#include "transaction/driver.h"

namespace {

int countIn(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

double processCpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

rusage processUsage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage;
}

double msOf(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string traceText() {
  std::ifstream in(paytest::rootPath("trace.log"));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void prepare(const acqtest::SimProcess& sim) {
  paytest::terminalRoot("100");
  loadDb(1);
  setStanNumber(0);
  injectMasterKeyFormulla();
  setField(config.TerminalNo, acqtest::kTerminal);
  setField(config.MerchantNo, acqtest::kMerchant);
  updateConfig();
  const char* const kKeys[][3] = {
      {"MISC", "SerialNo", acqtest::kSerial},        {"MISC", "HostConnectionType", "0"},
      {"RECEIT", "SupervisorCustomerReceit", "1"},  {"RECEIT", "SupportMerchantReceit", "1"},
      {"RECEIT", "SupportMerchantAutoPrint", "1"},  {"GPRS", "GprsIp", "127.0.0.1"},
  };
  for (const auto& k : kKeys) updateSettingKeyValue(k[0], k[1], k[2]);
  updateSettingKeyValue("GPRS", "GprsPort", std::to_string(sim.host.port).c_str());
  readSettingFile();
  gprsSetup();
}

int onePurchase() {
  TransactionRecord& t = currentTransaction;
  t = TransactionRecord{};
  setField(t.PAN, acqtest::kCard);
  setField(t.Track2, std::string(acqtest::kCard) + "D29121010000000000000");
  setField(t.ExpireDate, "2912");
  setField(t.Price, "000000001000");
  setField(t.PIN, acqtest::kPin);
  connectionWanted.store(1);
  if (remoteConnectX() != 1) return -1;
  int result = doTransaction(TT_PURCHASE);
  if (result == 0) {
    managePrintReceit(currentTransaction, RECEIPT_PURCHASE);
    remoteDisconnectX();
    connectionWanted.store(1);
    remoteConnectXSmax(82, 28);
    result = doTransaction(TT_APPROVE);
  }
  remoteDisconnectX();
  return result;
}

void BM_Purchase(benchmark::State& state) {
  acqtest::SimProcess sim;
  if (!sim.ready()) {
    state.SkipWithError("acquirer-sim did not start");
    return;
  }
  prepare(sim);
  std::string before = traceText();
  int failures = 0;
  std::vector<double> cpuMs;
  const termsdk::io::Counts start = termsdk::io::counts();
  const rusage usageBefore = processUsage();
  for (auto _ : state) {
    double cpuBefore = processCpuMs();
    if (onePurchase() != 0 || currentTransaction.Status != TS_REQUEST_SUCCEED_FINALIZED) ++failures;
    cpuMs.push_back(processCpuMs() - cpuBefore);
  }
  const rusage usageAfter = processUsage();
  const termsdk::io::Counts io = termsdk::io::since(start);
  // The trace rotates at its size: after a rotation the new file holds only this run's lines.
  std::string after = traceText();
  after = after.size() >= before.size() ? after.substr(before.size()) : after;
  double n = static_cast<double>(state.iterations());
  state.counters["cpu_ms_median"] = median(cpuMs);
  // The user and kernel shares (means): the kernel's share moves with the file system's state.
  state.counters["user_ms"] = (msOf(usageAfter.ru_utime) - msOf(usageBefore.ru_utime)) / n;
  state.counters["sys_ms"] = (msOf(usageAfter.ru_stime) - msOf(usageBefore.ru_stime)) / n;
  state.counters["syncs"] = static_cast<double>(io.syncs) / n;
  state.counters["files_created"] = static_cast<double>(io.filesCreated - io.ticketFiles) / n;
  state.counters["ticket_files"] = static_cast<double>(io.ticketFiles) / n;
  state.counters["device_reads"] = static_cast<double>(io.deviceReads) / n;
  state.counters["row_commits"] = (countIn(after, "sdkDbInsertRecord[") + countIn(after, "sdkDbUpdateRecord[")) / n;
  state.counters["setting_commits"] = countIn(after, "IncompleteTransaction[") / n;
  state.counters["failures"] = failures;
}
BENCHMARK(BM_Purchase)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
