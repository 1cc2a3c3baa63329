// The comprehensive report over 10 000 counted transactions printed on the desktop printer:
// composing every entry, rendering the pages and saving the ticket. The peak resident size is
// reported beside the time, since a ticket this long must stay within the printer's page split.
#include <benchmark/benchmark.h>
#include <sdk.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_terminal.h"
#include "core/messages.h"
#include "core/settings.h"
#include "print/print.h"
#include "print/reports.h"
#include "record/config_record.h"
#include "record/transaction_record.h"

namespace {

// 10 000 finished approved purchases of one day, as the database hands them to a report.
std::vector<TransactionRecord> countedDay(int rows) {
  std::vector<TransactionRecord> out(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    TransactionRecord& t = out[static_cast<size_t>(i)];
    char text[32];
    setField(t.ProcessCode, PROCESS_CODE_PURCHASE);
    setField(t.PAN, "603799******5678");
    std::snprintf(text, sizeof text, "%012d", 1000 + i);
    setField(t.Price, text);
    std::snprintf(text, sizeof text, "%06d", i + 1);
    setField(t.StanNo, text);
    std::snprintf(text, sizeof text, "40123%07d", i);
    setField(t.RRN, text);
    std::snprintf(text, sizeof text, "20260101%02d%02d%02d", (i / 3600) % 24, (i / 60) % 60, i % 60);
    setField(t.DateTime, text);
    setField(t.ResponseCode, "00");
    t.Status = TS_REQUEST_SUCCEED_FINALIZED;
  }
  return out;
}

void BM_ComprehensiveReport10000(benchmark::State& state) {
  startTerminal();
  setting.Language = static_cast<int>(state.range(0));
  printerInit(&setting);
  ReportOfRange report;
  report.listed = countedDay(10000);
  report.totals = sumReport(report.listed.data(), static_cast<int>(report.listed.size()));
  for (auto _ : state) {
    if (printTransactionsComprehensive(108, "20260101000000", "20260101235959", report) != 0)
      state.SkipWithError("not printed");
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.SetLabel(state.range(0) == LANGUAGE_ENGLISH ? "English" : "Persian");
}
BENCHMARK(BM_ComprehensiveReport10000)
    ->Arg(LANGUAGE_PERSIAN)
    ->Arg(LANGUAGE_ENGLISH)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
