// The ledger's SQLite writer: the file and its schema, the statement cache, and the group commit
// that applies the queued jobs (the money rules, ledger_money.cpp) in one transaction per batch.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "ledger.h"
#include "ledger_rows.h"
#include "ledger_sqlite.h"
#include "worker_pool.h"

namespace acquirer {

namespace {

// The database checks the row states only in a ledger made now: CREATE TABLE IF NOT EXISTS leaves
// the table of an existing file as it was, and such a file goes on working without the check.
std::string schema() {
  std::string states;
  for (const char* state : rowstate::kAll) states += std::string(states.empty() ? "'" : ", '") + state + "'";
  return R"(
CREATE TABLE IF NOT EXISTS cards(
  pan TEXT PRIMARY KEY,
  opening INTEGER NOT NULL,
  balance INTEGER NOT NULL,
  held INTEGER NOT NULL DEFAULT 0,
  pin_failures INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS txns(
  id INTEGER PRIMARY KEY,
  terminal TEXT NOT NULL, stan TEXT NOT NULL, date8 TEXT NOT NULL, time6 TEXT NOT NULL,
  pan TEXT NOT NULL, kind TEXT NOT NULL, pcode TEXT NOT NULL, amount INTEGER NOT NULL,
  rrn TEXT NOT NULL, status TEXT NOT NULL, detail TEXT NOT NULL DEFAULT '',
  created TEXT NOT NULL, settled TEXT,
  CHECK (status IN ()" + states + R"()));
CREATE UNIQUE INDEX IF NOT EXISTS txns_request ON txns(terminal, stan, date8, time6);
CREATE INDEX IF NOT EXISTS txns_original ON txns(terminal, stan, time6);
CREATE TABLE IF NOT EXISTS terminal_keys(
  terminal TEXT PRIMARY KEY, serial TEXT NOT NULL, keys TEXT NOT NULL);
)";
}

// In the order of Ledger::Control.
constexpr const char* kControlSql[] = {"BEGIN IMMEDIATE", "COMMIT", "SAVEPOINT job", "ROLLBACK TO job", "RELEASE job"};

constexpr size_t kMaxBatch = 1024;
constexpr int kCheckpointIntervalMs = 200;
// Past this many frames in the log the writer finishes the checkpoint itself between two batches
// (the checkpointer has copied most of it by then), so that its next commit starts the log again
// from the top: under steady load the checkpointer alone never catches up with the writer, and a
// log that only grows makes every sync also sync the file's new size.
constexpr int kRestartFrames = 1000;
constexpr std::uint64_t kFirstRrn = 100000000001ULL;

}  // namespace

Ledger::~Ledger() { close(); }

void Ledger::report(const std::string& what) {
  if (log_) log_->line("ledger: " + what);
  else std::fprintf(stderr, "acquirer-sim: ledger: %s\n", what.c_str());
}

bool Ledger::exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  report(std::string(sql) + ": " + sqlite3_errmsg(db_));
  return false;
}

bool Ledger::step(Control control) {
  static_assert(std::size(kControlSql) == static_cast<std::size_t>(Control::Count));
  const char* sql = kControlSql[static_cast<std::size_t>(control)];
  sqlite3_stmt* s = prepared(controls_[static_cast<std::size_t>(control)], sql);
  if (!s) return false;
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  report(std::string(sql) + ": " + sqlite3_errmsg(db_));
  return false;
}

bool Ledger::done(sqlite3_stmt* s, const char* what) {
  if (sqlite3_step(s) == SQLITE_DONE) return true;
  report(std::string(what) + ": " + sqlite3_errmsg(db_));
  return false;
}

Ledger::Found Ledger::find(sqlite3_stmt* s, const char* what) {
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return Found::Row;
  if (rc == SQLITE_DONE) return Found::None;
  report(std::string(what) + ": " + sqlite3_errmsg(db_));
  return Found::Failed;
}

sqlite3_stmt* Ledger::stmt(Statement statement) {
  return prepared(statements_[static_cast<std::size_t>(statement)], sqlOf(statement));
}

sqlite3_stmt* Ledger::prepared(sqlite3_stmt*& cached, const char* sql) {
  if (cached) return cached;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK || !s) {
    report(std::string("cannot prepare '") + sql + "': " + sqlite3_errmsg(db_));
    sqlite3_finalize(s);
    return nullptr;
  }
  cached = s;
  return s;
}

namespace {

// The writer and the checkpointer only ever hold each other up for a moment (a checkpoint's read
// lock, a WAL restart). SQLite's own busy timeout backs off in sleeps of up to 100 ms, which showed
// as 20-110 ms stalls of every request in the batch; this handler retries every 200 microseconds.
int retrySoon(void*, int attempts) {
  constexpr int kMaxAttempts = 25000;   // 5 s
  if (attempts >= kMaxAttempts) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  return 1;
}

// The ledger holds the terminals' clear keys, so only its owner may read it, whatever the umask.
// SQLite gives its -wal and -shm files the mode of the database file, so the database file is made
// before SQLite opens it; files left by an earlier run are narrowed too.
bool makePrivate(const std::string& path, std::string& error) {
  if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) return true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open ledger " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    if (::chmod((path + suffix).c_str(), 0600) != 0 && errno != ENOENT) ok = false;
  if (!ok) error = "cannot make ledger " + path + " readable by its owner only: " + std::strerror(errno);
  return ok;
}

}  // namespace

bool Ledger::open(const std::string& path, std::string& error) {
  if (!makePrivate(path, error)) return false;
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    error = "cannot open ledger " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    close();
    return false;
  }
  sqlite3_busy_handler(db_, retrySoon, nullptr);
  // WAL with FULL sync: a commit is on the disk when COMMIT returns. Checkpoints copy the log into
  // the database file and sync it; done by the writer they would stall every commit queued behind
  // them, so a second connection does them on its own thread.
  if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") || !exec(schema().c_str()) ||
      !exec("PRAGMA wal_autocheckpoint=0")) {
    error = "cannot prepare ledger " + path + ": " + sqlite3_errmsg(db_);
    close();
    return false;
  }
  // RRNs go on from the highest one given; starting again would hand out an RRN twice.
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db_, sqlOf(Statement::LastRrn), -1, &s, nullptr);
  if (rc == SQLITE_OK && s) rc = sqlite3_step(s);
  if (rc != SQLITE_ROW) {
    error = "cannot read the last RRN of ledger " + path + ": " + sqlite3_errmsg(db_);
    sqlite3_finalize(s);
    close();
    return false;
  }
  rrnCounter_ = sqlite3_column_type(s, 0) == SQLITE_NULL ? kFirstRrn
                                                         : static_cast<std::uint64_t>(sqlite3_column_int64(s, 0)) + 1;
  sqlite3_finalize(s);
  if (sqlite3_open_v2(path.c_str(), &checkpointDb_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    error = "cannot open ledger " + path + " for checkpoints";
    close();
    return false;
  }
  sqlite3_busy_handler(checkpointDb_, retrySoon, nullptr);
  // A connection learns that the database is in WAL mode when it first reads it: until then its
  // checkpoints do nothing.
  if (sqlite3_exec(checkpointDb_, "PRAGMA journal_mode", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = "cannot open ledger " + path + " for checkpoints: " + sqlite3_errmsg(checkpointDb_);
    close();
    return false;
  }
  sqlite3_wal_hook(
      db_,
      [](void* self, sqlite3*, const char*, int frames) {
        static_cast<Ledger*>(self)->logFrames_ = frames;
        return SQLITE_OK;
      },
      this);
  stopping_ = false;
  writer_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "ledger-writer");
    writerLoop();
  });
  checkpointer_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "ledger-checkpt");
    checkpointLoop();
  });
  return true;
}

void Ledger::checkpointLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    checkpointWake_.wait_for(lock, std::chrono::milliseconds(kCheckpointIntervalMs));
    lock.unlock();
    int logFrames = 0, copied = 0;
    sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    lock.lock();
  }
  lock.unlock();
  // A last full checkpoint leaves a compact database behind.
  sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void Ledger::close() {
  if (writer_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    checkpointWake_.notify_all();
    writer_.join();
    if (checkpointer_.joinable()) checkpointer_.join();
  }
  if (checkpointDb_) sqlite3_close(checkpointDb_);
  checkpointDb_ = nullptr;
  auto finalizeAll = [](auto& cache) {
    for (sqlite3_stmt*& s : cache) {
      sqlite3_finalize(s);
      s = nullptr;
    }
  };
  finalizeAll(statements_);
  finalizeAll(controls_);
  if (db_ && sqlite3_close(db_) != SQLITE_OK) report(std::string("close: ") + sqlite3_errmsg(db_));
  db_ = nullptr;
}

void Ledger::writerLoop() {
  for (;;) {
    std::vector<Job> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      batch.reserve(std::min(queue_.size(), kMaxBatch));
      while (!queue_.empty() && batch.size() < kMaxBatch) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
    }
    if (logFrames_ >= kRestartFrames) {
      int frames = 0, copied = 0;
      // Busy while the checkpointer is at it: tried again after the next batch.
      if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied) == SQLITE_OK &&
          frames == copied)
        logFrames_ = 0;
    }
    std::vector<bool> ok(batch.size(), false);
    bool committed = applyBatch(batch, ok);
    // Only now, with the batch durable (or undone), do its callers hear of it; what they hand on to
    // other threads goes over together.
    WorkerPool::Burst burst;
    for (size_t i = 0; i < batch.size(); ++i) {
      // Each job is let go of before the burst hands its callback's work over, as it always was.
      Job job = std::move(batch[i]);
      job.after(committed && ok[i]);
    }
  }
}

bool Ledger::applyBatch(std::vector<Job>& batch, std::vector<bool>& ok) {
  // First every job straight in one transaction: a savepoint per job would copy each page a job
  // changes, already changed by the jobs before it, into SQLite's statement journal, several pages
  // per request. Jobs almost never fail; when one does, what it left half-done is unknown, so the
  // transaction is rolled back and the batch run again with each job in its own savepoint, where a
  // failing job takes only itself back. (Jobs only read the database and their own request, so a
  // second run decides as the first did.) If a savepoint itself cannot be set, undone or released,
  // the whole batch is rolled back: every caller then answers that the ledger failed.
  auto rolledBack = [&] {
    report("a batch of " + std::to_string(batch.size()) + " changes was rolled back");
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    std::fill(ok.begin(), ok.end(), false);
    return false;
  };
  if (!step(Control::Begin)) return false;
  bool allDone = true;
  for (size_t i = 0; allDone && i < batch.size(); ++i) allDone = ok[i] = batch[i].work(*this);
  if (allDone) return step(Control::Commit) || rolledBack();

  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  std::fill(ok.begin(), ok.end(), false);
  if (batch.size() > 1)
    report("a change failed; its batch of " + std::to_string(batch.size()) + " runs again, each change on its own");
  if (!step(Control::Begin)) return rolledBack();
  for (size_t i = 0; i < batch.size(); ++i) {
    if (!step(Control::Savepoint)) return rolledBack();
    ok[i] = batch[i].work(*this);
    if (!ok[i] && !step(Control::RollbackToSavepoint)) return rolledBack();
    if (!step(Control::ReleaseSavepoint)) return rolledBack();
  }
  return step(Control::Commit) || rolledBack();
}

void Ledger::runAsync(std::function<bool(Ledger&)> work, std::function<void(bool)> after) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (writer_.joinable() && !stopping_) {
      queue_.push_back(Job{std::move(work), std::move(after)});
      wake_.notify_one();
      return;
    }
  }
  after(false);
}

bool Ledger::run(std::function<bool(Ledger&)> work) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false, committed = false;
  runAsync(std::move(work), [&](bool ok) {
    std::lock_guard<std::mutex> lock(mutex);
    committed = ok;
    done = true;
    finished.notify_one();
  });
  std::unique_lock<std::mutex> lock(mutex);
  finished.wait(lock, [&] { return done; });
  return committed;
}

}  // namespace acquirer
