// The transaction database on this machine: what one status change costs (under each journal
// mode, to choose one), the report query over a full database, and the start-up pruning.
#include <benchmark/benchmark.h>
#include <sdk.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/settings.h"
#include "core/terminal.h"
#include "db/database.h"
#include "storage/database.h"
#include "storage/status_store.h"

namespace {

constexpr int kStoredRows = 10000;

// The terminal root of this run, removed when the run ends (see main).
std::string g_root;

void startTerminal() {
  static bool started = [] {
    char pattern[] = "/var/tmp/payterm-bench-XXXXXX";   // on disk, where syncs cost what they cost
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    g_root = pattern;
    std::vector<std::string> args = {"bench", "--root", pattern, "--no-frontend", "--time-scale", "100"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return sdkSysMain(static_cast<int>(args.size()), argv.data()) == SDK_OK;
  }();
  if (!started) throw std::runtime_error("sdkSysMain failed");
}

// Row i of a full database: one transaction a minute from 2026-01-01.
void addRow(int i) {
  std::memset(&currentTransaction, 0, sizeof currentTransaction);
  setField(currentTransaction.MTI, "0200");
  setField(currentTransaction.ProcessCode, PROCESS_CODE_PURCHASE);
  setField(currentTransaction.PAN, "6037991234567890");
  setField(currentTransaction.Price, "000000150000");
  char text[32];
  std::snprintf(text, sizeof text, "202601%02d%02d%02d00", 1 + i / 1440, (i % 1440) / 60, i % 60);
  setField(currentTransaction.DateTime, text);
  std::snprintf(text, sizeof text, "%06d", i % 999998 + 1);
  setField(currentTransaction.StanNo, text);
  std::snprintf(text, sizeof text, "%012d", 100000 + i);
  setField(currentTransaction.RRN, text);
  currentTransaction.Status = TS_REQUEST_SUCCEED_FINALIZED;
  insertTransaction();
}

// A database holding exactly rows transactions, built once and topped up afterwards (filling it
// costs one durable commit per row).
int g_nextRow = 0;
void fullDatabase(int rows) {
  startTerminal();
  static bool built = false;
  if (!built) {
    termsdk::db::setJournalModeForNextOpen("WAL");
    loadDb(1);
    built = true;
  }
  for (int count = getTransactionCount(); count < rows; ++count) addRow(g_nextRow++);
  for (int count = getTransactionCount(); count > rows; --count) deleteFirstTransaction();
}

// A fresh database with rows stored.
void freshDatabase(int rows, const char* journalMode = "WAL") {
  startTerminal();
  termsdk::db::setJournalModeForNextOpen(journalMode);
  loadDb(1);
  for (int i = 0; i < rows; ++i) addRow(i);
}

const char* const kJournalModes[] = {"DELETE", "TRUNCATE", "PERSIST", "WAL"};

// One status change: updateTransactionStatus moving the stored row one step along the road of an
// approved purchase (1, 11, 12, 3, 30, 31, 100, then a new start). Every step changes the row, so
// every step is a real commit (an update that changes nothing writes nothing).
void BM_StatusChange(benchmark::State& state) {
  const char* mode = kJournalModes[state.range(0)];
  freshDatabase(1, mode);
  state.SetLabel(mode);
  getLastTransaction();
  const int calls[][3] = {{0, 0, 0}, {1, -1, -1}, {11, 0, 0}, {12, 1, -1}, {3, -1, 0}, {30, 0, 0}, {31, 0, 0}};
  size_t step = 0;
  for (auto _ : state) {
    const int* c = calls[step++ % 7];
    currentTransaction.Status = c[0];
    updateTransactionStatus(c[0], c[1], c[2]);
  }
  termsdk::db::setJournalModeForNextOpen("WAL");
}
BENCHMARK(BM_StatusChange)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->Iterations(700);

// The floor under every durable commit: rewriting one 4 KiB block of a file beside the database
// and syncing it.
void BM_DiskSync(benchmark::State& state) {
  startTerminal();
  char dir[256] = {0};
  sdkSysGetCurAppDir(dir);
  std::string path = termsdk::mapPath(std::string(dir) + "sync-probe");
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
  std::vector<char> block(4096, 'x');
  for (auto _ : state) {
    if (::pwrite(fd, block.data(), block.size(), 0) != static_cast<ssize_t>(block.size())) break;
    ::fdatasync(fd);
  }
  ::close(fd);
  ::unlink(path.c_str());
}
BENCHMARK(BM_DiskSync)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The date-range report: 1024 of the 1200 transactions of a range, out of 10 000 stored.
void BM_ReportQuery(benchmark::State& state) {
  fullDatabase(kStoredRows);
  std::vector<TransactionRecord> out(MAX_REPORT_TRX);
  int n = 0;
  for (auto _ : state) {
    // rows 4000 .. 5199
    n = getTransactions("20260103184000", "20260104143900", out.data());
    benchmark::DoNotOptimize(n);
  }
  if (n != MAX_REPORT_TRX) state.SkipWithError("the range did not fill the report");
}
BENCHMARK(BM_ReportQuery)->Unit(benchmark::kMillisecond);

// Start-up's open of a full database (loadDb without a new file), its look for finished rows that
// still hold a whole card number included.
void BM_OpenFullDatabase(benchmark::State& state) {
  fullDatabase(kStoredRows);
  for (auto _ : state) loadDb(0);
  if (getTransactionCount() != kStoredRows) state.SkipWithError("the open lost rows");
}
BENCHMARK(BM_OpenFullDatabase)->Unit(benchmark::kMillisecond)->Iterations(5);

// Start-up pruning from 10 050 rows to 10 000: dbRemoveExtraTransactions deletes the oldest rows
// in one batch, one commit.
void BM_Pruning(benchmark::State& state) {
  fullDatabase(kStoredRows);
  setting.MaxTransactions = kStoredRows;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 50; ++i) addRow(g_nextRow++);
    state.ResumeTiming();
    dbRemoveExtraTransactions();
  }
  if (getTransactionCount() != kStoredRows) state.SkipWithError("pruning left the wrong count");
}
BENCHMARK(BM_Pruning)->Unit(benchmark::kMillisecond)->Iterations(10);

// Start-up pruning after a long time without a start: 50 000 rows over the 10 000 kept. The rows
// are put in with one SQL statement on a connection of its own (storing them one commit each would
// take far longer than what is measured).
void BM_Pruning50000Extra(benchmark::State& state) {
  startTerminal();
  termsdk::db::setJournalModeForNextOpen("WAL");
  setting.MaxTransactions = kStoredRows;
  for (auto _ : state) {
    state.PauseTiming();
    loadDb(1);
    char dir[256] = {0};
    sdkSysGetCurAppDir(dir);
    sqlite3* db = nullptr;
    std::string path = termsdk::mapPath(std::string(dir) + "DataBase.db");
    bool filled = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db,
                               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 59999) "
                               "INSERT INTO Transaction_T (MTI, ProcessCode, PAN, Price, DateTime, StanNo, RRN, Status) "
                               "SELECT '0200', '000000', '6037991234567890', '000000150000', "
                               "printf('20260101%06d', i), printf('%06d', i % 999998 + 1), printf('%012d', i), 100 "
                               "FROM n",
                               nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!filled || getTransactionCount() != 60000) {
      state.SkipWithError("filling the database failed");
      break;
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(dbRemoveExtraTransactions());
    state.PauseTiming();
    if (getTransactionCount() != kStoredRows) state.SkipWithError("pruning left the wrong count");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Pruning50000Extra)->Unit(benchmark::kMillisecond)->Iterations(3);

// The parts of one pruning step over 10 000 rows: the count, reading the oldest row, deleting it.
void BM_PruningStep(benchmark::State& state) {
  fullDatabase(kStoredRows + 300);
  const char* parts[] = {"count", "read oldest", "delete oldest"};
  state.SetLabel(parts[state.range(0)]);
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: benchmark::DoNotOptimize(getTransactionCount()); break;
      case 1: sdkDbGetRecordByIndex(TRANSACTION_TABLE, 0, &transactionTableDef); break;
      default: deleteFirstTransaction(); break;
    }
  }
}
BENCHMARK(BM_PruningStep)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

// BENCHMARK_MAIN, and then the root goes: a full database is tens of megabytes, and every run
// makes a new one.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_root.empty()) {
    termsdk::db::close();
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
  }
  return 0;
}
