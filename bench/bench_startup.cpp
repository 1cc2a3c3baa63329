// Start-up of payterm to the idle screen at --time-scale 60: the CPU time of the terminal process
// (all its threads, from the scheduler's own account) from exec to the idle screen. The first
// start seeds a fresh terminal root; the others are restarts on it, as a terminal switched on again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

#include "terminal_process.h"

namespace {

// CPU time of every thread of the process, in milliseconds.
double processCpuMs(pid_t pid) {
  double total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
    double onCpuNs = 0;
    if (in >> onCpuNs) total += onCpuNs / 1e6;
  }
  closedir(dir);
  return total;
}

// Starts the terminal and answers its CPU time once the idle screen shows; -1 when it never does.
double startToIdle(paytest::TerminalProcess& terminal) {
  terminal.start(60);
  if (terminal.command("wait G3QMR 20000").find("\"ok\":true") == std::string::npos) return -1;
  double ms = processCpuMs(terminal.pid());
  terminal.stop();
  return ms;
}

void BM_StartupToIdle(benchmark::State& state) {
  const bool restart = state.range(0) != 0;
  paytest::TerminalProcess steady(PAYTERM_BINARY);
  if (restart) startToIdle(steady);
  std::vector<double> cpuMs;
  for (auto _ : state) {
    double ms;
    if (restart) {
      ms = startToIdle(steady);
    } else {
      paytest::TerminalProcess fresh(PAYTERM_BINARY);
      ms = startToIdle(fresh);
    }
    if (ms < 0) {
      state.SkipWithError("no idle screen");
      break;
    }
    cpuMs.push_back(ms);
  }
  std::sort(cpuMs.begin(), cpuMs.end());
  if (!cpuMs.empty()) state.counters["cpu_ms_median"] = cpuMs[cpuMs.size() / 2];
  state.SetLabel(restart ? "restart" : "first start");
}
BENCHMARK(BM_StartupToIdle)->Arg(1)->Arg(0)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
