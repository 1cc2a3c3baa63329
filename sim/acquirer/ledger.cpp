/*
 * Keeps the acquirer's books in SQLite: cards with opening balance, balance, held amount and PIN
 * failures, one row per request, and the terminals' keys. Callers queue jobs with runAsync or run;
 * one writer thread takes up to kMaxBatch of them, runs them in one immediate transaction, and
 * only after the commit calls each job's callback with whether its change stuck. A second
 * connection on its own thread checkpoints the write-ahead log every 200 ms, and the writer
 * finishes a checkpoint itself once the log passes kRestartFrames. hold, balance, confirm and
 * release share their result with their callback through a shared_ptr; releaseOpenHolds and
 * reportLedger open connections of their own.
 */
#include "ledger.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "mask.h"
#include "ped/crypto.h"
#include "response_codes.h"
#include "second_text.h"
#include "worker_pool.h"

namespace acquirer {

namespace {

// Every statement is IF NOT EXISTS, so open runs it on a new and an existing ledger alike.
// txns_request makes a second row for the same terminal, STAN, date and time fail, while
// txns_original serves kFindOriginal, which looks up an original without its date.
constexpr const char* kSchema = R"(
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
  created TEXT NOT NULL, settled TEXT);
CREATE UNIQUE INDEX IF NOT EXISTS txns_request ON txns(terminal, stan, date8, time6);
CREATE INDEX IF NOT EXISTS txns_original ON txns(terminal, stan, time6);
CREATE TABLE IF NOT EXISTS terminal_keys(
  terminal TEXT PRIMARY KEY, serial TEXT NOT NULL, keys TEXT NOT NULL);
)";

// Jobs left in the queue past this many wait for the next transaction.
constexpr size_t kMaxBatch = 1024;
// The checkpointer wakes this often even when nothing notifies checkpointWake_.
constexpr int kCheckpointIntervalMs = 200;
// Past this many frames in the log the writer finishes the checkpoint itself between two batches
// (the checkpointer has copied most of it by then), so that its next commit starts the log again
// from the top: under steady load the checkpointer alone never catches up with the writer, and a
// log that only grows makes every sync also sync the file's new size.
constexpr int kRestartFrames = 1000;
// RRN of the first request on an empty ledger; nextRrn prints it as the twelve digits
// 100000000001.
constexpr std::uint64_t kFirstRrn = 100000000001ULL;

// Each thread keeps its own formatter, so the writer and any other caller never share one.
std::string nowText() {
  thread_local SecondText now("%Y-%m-%d %H:%M:%S");
  return now.at(std::time(nullptr));
}

void bindText(sqlite3_stmt* s, int i, const std::string& v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so v may be gone before the statement runs; the
  // explicit length means no terminator is needed.
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  // A NULL column comes back as an empty string rather than a null pointer.
  return t ? reinterpret_cast<const char*>(t) : "";
}

// Resets a cached statement on every path.
struct Use {
  // A null statement is allowed, so a guard can be made before knowing whether preparing worked.
  sqlite3_stmt* s;
  // Clearing the bindings as well as resetting means the next user of the cached statement never
  // sees this user's values.
  ~Use() {
    if (s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
};

}  // namespace

Ledger::~Ledger() { close(); }

// Falls back to standard error when no log is attached.
void Ledger::report(const std::string& what) {
  if (log_) log_->line("ledger: " + what);
  else std::fprintf(stderr, "acquirer-sim: ledger: %s\n", what.c_str());
}

// For SQL with no results; a failure is reported together with the SQL that failed.
bool Ledger::exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  report(std::string(sql) + ": " + sqlite3_errmsg(db_));
  return false;
}

// Resets the statement at once, so BEGIN, COMMIT and the savepoint statements never stay active
// between calls; a row also counts as success.
bool Ledger::step(const char* sql) {
  sqlite3_stmt* s = stmt(sql);
  if (!s) return false;
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  report(std::string(sql) + ": " + sqlite3_errmsg(db_));
  return false;
}

// For statements that return no rows; the caller's Use resets the statement afterwards.
bool Ledger::done(sqlite3_stmt* s, const char* what) {
  if (sqlite3_step(s) == SQLITE_DONE) return true;
  report(std::string(what) + ": " + sqlite3_errmsg(db_));
  return false;
}

// On Row the statement stays on that row, so the caller reads its columns before its Use guard
// resets it.
Ledger::Found Ledger::find(sqlite3_stmt* s, const char* what) {
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return Found::Row;
  if (rc == SQLITE_DONE) return Found::None;
  report(std::string(what) + ": " + sqlite3_errmsg(db_));
  return Found::Failed;
}

// A statement is prepared once and kept until close. A failed prepare is reported and nothing is
// cached, so the next call tries again.
sqlite3_stmt* Ledger::stmt(const char* sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK || !s) {
    report(std::string("cannot prepare '") + sql + "': " + sqlite3_errmsg(db_));
    sqlite3_finalize(s);
    return nullptr;
  }
  statements_[sql] = s;
  return s;
}

namespace {

// The writer and the checkpointer only ever hold each other up for a moment (a checkpoint's read
// lock, a WAL restart). SQLite's own busy timeout backs off in sleeps of up to 100 ms, which showed
// as 20-110 ms stalls of every request in the batch; this handler retries every 200 microseconds.
int retrySoon(void*, int attempts) {
  // 25000 attempts of 200 microseconds each give up after about 5 s; returning 0 makes SQLite
  // answer SQLITE_BUSY.
  constexpr int kMaxAttempts = 25000;   // 5 s
  if (attempts >= kMaxAttempts) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  return 1;
}

// The ledger holds the terminals' clear keys, so only its owner may read it, whatever the umask.
// SQLite gives its -wal and -shm files the mode of the database file, so the database file is made
// before SQLite opens it; files left by an earlier run are narrowed too.
bool makePrivate(const std::string& path, std::string& error) {
  // In-memory databases and URI names have no plain file to make here, so they are left as SQLite
  // makes them.
  if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) return true;
  // The mode 0600 applies only when the file is created; fchmod then narrows a file that already
  // existed.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open ledger " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  // A side file that does not exist yet is no error.
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    if (::chmod((path + suffix).c_str(), 0600) != 0 && errno != ENOENT) ok = false;
  if (!ok) error = "cannot make ledger " + path + " readable by its owner only: " + std::strerror(errno);
  return ok;
}

}  // namespace

// Order matters: the files are made private before SQLite creates anything, and the RRN counter is
// set before the writer can draw from it. Each later failure closes what was opened.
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
  if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") || !exec(kSchema) ||
      !exec("PRAGMA wal_autocheckpoint=0")) {
    error = "cannot prepare ledger " + path + ": " + sqlite3_errmsg(db_);
    close();
    return false;
  }
  // RRNs go on from the highest one given; starting again would hand out an RRN twice.
  sqlite3_stmt* s = nullptr;
  // rrn is stored as text, so it is cast to compare as a number. If the highest is 100000000057
  // the counter goes on at 100000000058; an empty table gives NULL and kFirstRrn.
  int rc = sqlite3_prepare_v2(db_, "SELECT MAX(CAST(rrn AS INTEGER)) FROM txns", -1, &s, nullptr);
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
  // No CREATE flag: the first connection has made the file by now.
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
  // SQLite calls the hook after each commit on db_, that is on the writer thread, with the log's
  // frame count, which writerLoop reads before its next batch.
  sqlite3_wal_hook(
      db_,
      [](void* self, sqlite3*, const char*, int frames) {
        static_cast<Ledger*>(self)->logFrames_ = frames;
        return SQLITE_OK;
      },
      this);
  // Reset so that a ledger closed and opened again runs its threads.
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

// The mutex is held only around the wait, so runAsync and close are never held up by a checkpoint.
// A passive checkpoint copies what it can without waiting; its result is not needed.
void Ledger::checkpointLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    checkpointWake_.wait_for(lock, std::chrono::milliseconds(kCheckpointIntervalMs));
    lock.unlock();
    int logFrames = 0, copied = 0;
    sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    lock.lock();
  }
  // The final checkpoint runs after close has asked both threads to stop; TRUNCATE empties the log
  // file.
  lock.unlock();
  // A last full checkpoint leaves a compact database behind.
  sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

// Callable more than once and after a failed open: each handle is nulled once closed. The threads
// are joined before the connections they use are closed, and cached statements are finalized
// before db_, which SQLite will not close while statements remain.
void Ledger::close() {
  if (writer_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    checkpointWake_.notify_all();
    writer_.join();
    // Both threads are started together in open, so the checkpointer is joined with the writer.
    if (checkpointer_.joinable()) checkpointer_.join();
  }
  if (checkpointDb_) sqlite3_close(checkpointDb_);
  checkpointDb_ = nullptr;
  for (auto& [sql, s] : statements_) sqlite3_finalize(s);
  statements_.clear();
  if (db_ && sqlite3_close(db_) != SQLITE_OK) report(std::string("close: ") + sqlite3_errmsg(db_));
  db_ = nullptr;
}

void Ledger::writerLoop() {
  for (;;) {
    std::vector<Job*> batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The writer returns only once the queue is empty, so every job queued before stopping_ was
      // set still runs.
      if (queue_.empty()) return;
      while (!queue_.empty() && batch.size() < kMaxBatch) {
        batch.push_back(queue_.front());
        queue_.pop_front();
      }
    }
    // Once the log holds 1000 frames or more, a passive checkpoint from the writer's own
    // connection finishes the copying; when every frame is copied (frames equal copied), the next
    // commit starts the log from its beginning.
    if (logFrames_ >= kRestartFrames) {
      int frames = 0, copied = 0;
      // Busy while the checkpointer is at it: tried again after the next batch.
      if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied) == SQLITE_OK &&
          frames == copied)
        logFrames_ = 0;
    }
    // One flag per job; applyBatch sets a job's flag only if its work stuck.
    std::vector<bool> ok(batch.size(), false);
    bool committed = applyBatch(batch, ok);
    // Only now, with the batch durable (or undone), do its callers hear of it; what they hand on to
    // other threads goes over together.
    WorkerPool::Burst burst;
    // Callbacks run on the writer thread, so a slow one delays the next batch. Each job was
    // allocated by runAsync and is freed here.
    for (size_t i = 0; i < batch.size(); ++i) {
      batch[i]->after(committed && ok[i]);
      delete batch[i];
    }
  }
}

bool Ledger::applyBatch(const std::vector<Job*>& batch, std::vector<bool>& ok) {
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
  // IMMEDIATE takes the write lock at the start, so no job in the batch has to wait for it
  // halfway.
  if (!step("BEGIN IMMEDIATE")) return false;
  bool allDone = true;
  // The chained assignment records each job's result and ends the loop at the first failure; later
  // jobs keep false.
  for (size_t i = 0; allDone && i < batch.size(); ++i) allDone = ok[i] = batch[i]->work(*this);
  // A failed COMMIT is rolled back and every job is marked failed.
  if (allDone) return step("COMMIT") || rolledBack();

  // Everything the first pass did is undone, including the jobs that succeeded, so all flags go
  // back to false.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  std::fill(ok.begin(), ok.end(), false);
  // A batch of one job is not reported, since running it again alone changes nothing.
  if (batch.size() > 1)
    report("a change failed; its batch of " + std::to_string(batch.size()) + " runs again, each change on its own");
  if (!step("BEGIN IMMEDIATE")) return rolledBack();
  for (size_t i = 0; i < batch.size(); ++i) {
    // One savepoint name serves every job, as each is released before the next is set.
    if (!step("SAVEPOINT job")) return rolledBack();
    ok[i] = batch[i]->work(*this);
    // ROLLBACK TO leaves the savepoint in place, so a failed job still goes through RELEASE below.
    if (!ok[i] && !step("ROLLBACK TO job")) return rolledBack();
    if (!step("RELEASE job")) return rolledBack();
  }
  return step("COMMIT") || rolledBack();
}

// Before open or once stopping, the job never runs: its callback hears false at once, on the
// caller's thread and outside the mutex. Otherwise the writer owns the job and deletes it.
void Ledger::runAsync(std::function<bool(Ledger&)> work, std::function<void(bool)> after) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (writer_.joinable() && !stopping_) {
      queue_.push_back(new Job{std::move(work), std::move(after)});
      wake_.notify_one();
      return;
    }
  }
  after(false);
}

// Blocks the caller until the writer has answered. The local mutex and condition live on this
// stack frame, which the wait keeps alive until the callback is done. Called on the writer thread,
// for instance from a job or callback, it would wait for itself.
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

// Each call uses a number, also for a batch that is later rolled back; its second pass draws new
// ones. The modulo keeps twelve digits: 10^12 would print as 000000000000.
std::string Ledger::nextRrn() {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%012" PRIu64, static_cast<std::uint64_t>(rrnCounter_++ % 1000000000000ULL));
  return buf;
}

// INSERT OR IGNORE leaves a card already in the ledger as it is, so the configured balance applies
// to new card numbers only; opening and balance start equal.
bool Ledger::seedCards(const std::map<std::string, Card>& cards, std::string& error) {
  bool ok = run([&](Ledger& l) {
    sqlite3_stmt* s = l.stmt("INSERT OR IGNORE INTO cards(pan, opening, balance) VALUES(?, ?, ?)");
    if (!s) return false;
    for (const auto& [pan, card] : cards) {
      Use use{s};
      bindText(s, 1, pan);
      sqlite3_bind_int64(s, 2, card.balance);
      sqlite3_bind_int64(s, 3, card.balance);
      if (!l.done(s, "adding a card")) return false;
    }
    return true;
  });
  if (!ok) error = "cannot add the configured cards to the ledger";
  return ok;
}

// A row whose keys do not parse is reported and left out, which does not fail the load. The wipes
// clear this job's copies; out keeps its own.
bool Ledger::loadKeys(std::map<std::string, TerminalKeys>& out, std::string& error) {
  out.clear();
  bool ok = run([&](Ledger& l) {
    sqlite3_stmt* s = l.stmt("SELECT terminal, serial, keys FROM terminal_keys");
    if (!s) return false;
    Use use{s};
    Found row;
    while ((row = l.find(s, "reading the terminals' keys")) == Found::Row) {
      TerminalKeys k;
      k.serial = columnText(s, 1);
      std::string text = columnText(s, 2);
      if (keysFromText(text, k)) out[columnText(s, 0)] = k;
      else l.report("terminal " + columnText(s, 0) + ": stored keys are unreadable; its injected keys apply");
      termsdk::crypto::wipe(text.data(), text.size());
      termsdk::crypto::wipe(&k.current, sizeof k.current);
      termsdk::crypto::wipe(&k.previous, sizeof k.previous);
    }
    // Success only when the scan ended on a clean SQLITE_DONE.
    return row == Found::None;
  });
  if (!ok) error = "cannot read the terminals' keys from the ledger";
  return ok;
}

// REPLACE keeps one row per terminal. done is called on the writer thread once the row is durable,
// or with false when the job could not be queued.
void Ledger::saveKeys(const std::string& terminal, const TerminalKeys& keys, std::function<void(bool)> done) {
  // Bound without a copy, so that the clear keys in text are wiped once the row is written.
  auto text = std::make_shared<std::string>(keysToText(keys));
  runAsync(
      [terminal, serial = keys.serial, text](Ledger& l) {
        sqlite3_stmt* s = l.stmt("INSERT OR REPLACE INTO terminal_keys(terminal, serial, keys) VALUES(?, ?, ?)");
        if (!s) return false;
        Use use{s};
        bindText(s, 1, terminal);
        bindText(s, 2, serial);
        // SQLITE_STATIC is enough here: the job's capture keeps text alive, and Use clears the
        // binding before the job ends.
        sqlite3_bind_text(s, 3, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
        return l.done(s, "saving a terminal's keys");
      },
      [text, done](bool ok) {
        termsdk::crypto::wipe(text->data(), text->size());
        done(ok);
      });
}

// Returns false only when the database fails; otherwise an empty refusal means the request goes
// on. With failures at kPinTries - 1, a wrong PIN takes the count to kPinTries and answers
// kPinTriesExceeded instead of kWrongPin. Once at kPinTries, even a right PIN is refused and
// nothing is written.
bool Ledger::checkPin(const std::string& pan, int failures, bool pinOk, std::string& refusal) {
  refusal.clear();
  if (failures >= kPinTries) {
    refusal = rc::kPinTriesExceeded;
    return true;
  }
  // A right PIN sets the count back to 0, written only when it was not 0 already.
  int updated = pinOk ? 0 : failures + 1;
  if (updated != failures) {
    // Not counting a wrong PIN would give a guesser unlimited tries: a failed update fails the request.
    sqlite3_stmt* u = stmt("UPDATE cards SET pin_failures = ? WHERE pan = ?");
    if (!u) return false;
    Use use{u};
    sqlite3_bind_int(u, 1, updated);
    bindText(u, 2, pan);
    if (!done(u, "counting PIN failures")) return false;
  }
  if (!pinOk) refusal = updated >= kPinTries ? rc::kPinTriesExceeded : rc::kWrongPin;
  return true;
}

namespace {

// With the PIN failures, so that the PIN check needs no read of its own.
constexpr const char* kCardBalance = "SELECT balance, held, pin_failures FROM cards WHERE pan = ?";

}  // namespace

// The request is copied into a shared_ptr so the job can outlive the caller's object. Checks run
// in order: card known, PIN, duplicate, funds; only then is the row inserted and the amount held.
void Ledger::hold(const HoldRequest& request, std::function<void(HoldResult)> done) {
  auto asked = std::make_shared<HoldRequest>(request);
  auto answer = std::make_shared<HoldResult>();
  auto work = [asked, answer](Ledger& l) {
    const HoldRequest& r = *asked;
    HoldResult& result = *answer;
    sqlite3_stmt* card = l.stmt(kCardBalance);
    sqlite3_stmt* dup = l.stmt("SELECT 1 FROM txns WHERE terminal = ? AND stan = ? AND date8 = ? AND time6 = ?");
    sqlite3_stmt* ins = l.stmt(
        "INSERT INTO txns(terminal, stan, date8, time6, pan, kind, pcode, amount, rrn, status, detail, created) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, 'open', ?, ?)");
    sqlite3_stmt* upd = l.stmt("UPDATE cards SET held = held + ? WHERE pan = ?");
    // A statement that cannot be prepared fails the job, which answers kSystemError.
    if (!card || !dup || !ins || !upd) return false;
    std::int64_t balance = 0, held = 0;
    int failures = 0;
    {
      Use use{card};
      bindText(card, 1, r.pan);
      Found f = l.find(card, "reading a card");
      if (f == Found::Failed) return false;
      if (f == Found::None) {
        result.code = rc::kUnknownCard;
        return true;
      }
      balance = sqlite3_column_int64(card, 0);
      held = sqlite3_column_int64(card, 1);
      failures = sqlite3_column_int(card, 2);
    }
    std::string refusal;
    if (!l.checkPin(r.pan, failures, r.pinOk, refusal)) return false;
    if (!refusal.empty()) {
      result.code = refusal;
      return true;
    }
    {
      Use use{dup};
      bindText(dup, 1, r.terminal);
      bindText(dup, 2, r.stan);
      bindText(dup, 3, r.date8);
      bindText(dup, 4, r.time6);
      Found f = l.find(dup, "looking for a duplicate");
      if (f == Found::Failed) return false;
      if (f == Found::Row) {
        result.code = rc::kDuplicate;
        return true;
      }
    }
    // Available is balance less held. With balance 10000 and held 2500, 7500 is approved and 8000
    // refused; an amount equal to what is available passes.
    if (r.amount > balance - held) {
      result.code = rc::kInsufficientFunds;
      return true;
    }
    // Drawn only after every refusal, so a refused request uses no RRN.
    result.rrn = l.nextRrn();
    {
      Use use{ins};
      bindText(ins, 1, r.terminal);
      bindText(ins, 2, r.stan);
      bindText(ins, 3, r.date8);
      bindText(ins, 4, r.time6);
      bindText(ins, 5, r.pan);
      bindText(ins, 6, r.kind);
      bindText(ins, 7, r.processingCode);
      sqlite3_bind_int64(ins, 8, r.amount);
      bindText(ins, 9, result.rrn);
      bindText(ins, 10, r.detail);
      bindText(ins, 11, nowText());
      if (!l.done(ins, "recording a hold")) return false;
    }
    Use use{upd};
    sqlite3_bind_int64(upd, 1, r.amount);
    bindText(upd, 2, r.pan);
    if (!l.done(upd, "holding the amount")) return false;
    result.code = rc::kApproved;
    return true;
  };
  // A refusal is a job that succeeded and carries its own code; only a failed or undone job
  // answers kSystemError with no RRN.
  runAsync(work, [answer, done](bool ok) { done(ok ? *answer : HoldResult{rc::kSystemError, ""}); });
}

void Ledger::balance(const std::string& card, bool pinOk, std::function<void(BalanceResult)> done) {
  auto answer = std::make_shared<BalanceResult>();
  auto work = [pan = card, pinOk, answer](Ledger& l) {
    BalanceResult& result = *answer;
    sqlite3_stmt* card = l.stmt(kCardBalance);
    if (!card) return false;
    int failures = 0;
    {
      Use use{card};
      bindText(card, 1, pan);
      Found f = l.find(card, "reading a card");
      if (f == Found::Failed) return false;
      if (f == Found::None) {
        result.code = rc::kUnknownCard;
        return true;
      }
      result.balance = sqlite3_column_int64(card, 0);
      // Available is derived as in hold: with balance 10000 and held 2500 it is 7500.
      result.available = result.balance - sqlite3_column_int64(card, 1);
      failures = sqlite3_column_int(card, 2);
    }
    std::string refusal;
    if (!l.checkPin(pan, failures, pinOk, refusal)) return false;
    result.code = refusal.empty() ? rc::kApproved : refusal;
    return true;
  };
  runAsync(work, [answer, done](bool ok) { done(ok ? *answer : BalanceResult{rc::kSystemError, 0, 0}); });
}

namespace {

// The date is not part of the match: the newest row for the terminal, STAN and time wins.
constexpr const char* kFindOriginal =
    "SELECT id, pan, amount, status, rrn FROM txns WHERE terminal = ? AND stan = ? AND time6 = ? "
    "ORDER BY id DESC LIMIT 1";

}  // namespace

// o is filled only on Row; on None or Failed it stays as the caller made it.
Ledger::Found Ledger::findOriginal(const OriginalRef& ref, Original& o) {
  sqlite3_stmt* s = stmt(kFindOriginal);
  if (!s) return Found::Failed;
  Use use{s};
  bindText(s, 1, ref.terminal);
  bindText(s, 2, ref.stan);
  bindText(s, 3, ref.time6);
  Found f = find(s, "looking for an original");
  if (f != Found::Row) return f;
  o.id = sqlite3_column_int64(s, 0);
  o.pan = columnText(s, 1);
  o.amount = sqlite3_column_int64(s, 2);
  o.status = columnText(s, 3);
  o.rrn = columnText(s, 4);
  return Found::Row;
}

// Settles an original: statusUpdate takes the settled time and the id, cardUpdate the amount
// (amountBinds times) and the card number.
bool Ledger::settle(const Original& o, const char* statusUpdate, const char* cardUpdate, int amountBinds) {
  // The status is changed first; when the card update then fails, the job fails and applyBatch
  // undoes both.
  sqlite3_stmt* t = stmt(statusUpdate);
  sqlite3_stmt* c = stmt(cardUpdate);
  if (!t || !c) return false;
  {
    Use use{t};
    bindText(t, 1, nowText());
    sqlite3_bind_int64(t, 2, o.id);
    if (!done(t, "settling an original")) return false;
  }
  Use use{c};
  // Confirming binds the amount twice, taking it from both balance and held: balance 10000 with
  // 2500 held becomes 7500 with 0 held.
  for (int i = 1; i <= amountBinds; ++i) sqlite3_bind_int64(c, i, o.amount);
  bindText(c, amountBinds + 1, o.pan);
  return done(c, "moving the card's money");
}

// Only an open hold moves money: it becomes confirmed and leaves the card's balance. A confirmed
// original answers approved again; a reversed one cannot be confirmed.
void Ledger::confirm(const OriginalRef& ref, std::function<void(std::string)> done) {
  auto answer = std::make_shared<std::string>();
  auto work = [ref, answer](Ledger& l) {
    std::string& code = *answer;
    Original o;
    Found f = l.findOriginal(ref, o);
    if (f == Found::Failed) return false;
    if (f == Found::None) {
      code = rc::kNoSuchOriginal;
      return true;
    }
    if (o.status == "confirmed") {
      code = rc::kApproved;  // a repeated advice changes nothing
      return true;
    }
    if (o.status == "reversed") {
      code = rc::kInvalidTransaction;
      return true;
    }
    if (!l.settle(o, "UPDATE txns SET status = 'confirmed', settled = ? WHERE id = ?",
                  "UPDATE cards SET balance = balance - ?, held = held - ? WHERE pan = ?", 2))
      return false;
    code = rc::kApproved;
    return true;
  };
  runAsync(work, [answer, done](bool ok) { done(ok ? *answer : std::string(rc::kSystemError)); });
}

// Releasing an open hold of 2500 takes held from 2500 to 0; reversing a confirmed one adds the
// 2500 back to balance. Either way the row ends as reversed.
void Ledger::release(const OriginalRef& ref, std::function<void(std::string)> done) {
  auto answer = std::make_shared<std::string>();
  auto work = [ref, answer](Ledger& l) {
    std::string& code = *answer;
    Original o;
    Found f = l.findOriginal(ref, o);
    if (f == Found::Failed) return false;
    if (f == Found::None) {
      code = rc::kNoSuchOriginal;
      return true;
    }
    if (o.status == "reversed") {
      code = rc::kApproved;  // a repeated reversal changes nothing
      return true;
    }
    // An open hold is released; a confirmed one is paid back.
    if (!l.settle(o, "UPDATE txns SET status = 'reversed', settled = ? WHERE id = ?",
                  o.status == "open" ? "UPDATE cards SET held = held - ? WHERE pan = ?"
                                     : "UPDATE cards SET balance = balance + ? WHERE pan = ?",
                  1))
      return false;
    code = rc::kApproved;
    return true;
  };
  runAsync(work, [answer, done](bool ok) { done(ok ? *answer : std::string(rc::kSystemError)); });
}

// Runs on a connection of its own and waits up to 5 s for a lock. Every card's held drops by the
// sum of its open holds, 0 for a card with none, and those holds become reversed. released counts
// the requests reversed by the last UPDATE.
bool releaseOpenHolds(const std::string& path, long& released, std::string& error) {
  released = 0;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    error = "cannot open ledger " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, 5000);
  auto exec = [&](const std::string& sql) {
    char* message = nullptr;
    bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return ok;
  };
  bool ok = exec("BEGIN IMMEDIATE") &&
            exec("UPDATE cards SET held = held - (SELECT COALESCE(SUM(amount), 0) FROM txns "
                 "WHERE txns.pan = cards.pan AND txns.status = 'open')") &&
            exec("UPDATE txns SET status = 'reversed', settled = '" + nowText() +
                 "', detail = detail || ' (released at cut-over)' WHERE status = 'open'");
  if (ok) released = sqlite3_changes(db);
  // Both updates are committed together or not at all.
  ok = ok && exec("COMMIT");
  if (!ok) exec("ROLLBACK");
  sqlite3_close(db);
  return ok;
}

// Returns false only when the file cannot be opened; a read that fails becomes a problem and makes
// the ledger inconsistent. Per card it checks that held equals its open holds, that balance is
// opening less confirmed, and that nothing is overdrawn.
bool reportLedger(const std::string& path, bool withRows, std::string& text, bool& consistent) {
  consistent = false;
  text.clear();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    text = "cannot open ledger " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory") + "\n";
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, 5000);
  std::vector<std::string> problems;
  // snprintf cuts a longer line to fit this buffer.
  char line[512];
  auto query = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
      problems.push_back(std::string("cannot read: ") + sqlite3_errmsg(db));
      return;
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
    if (rc != SQLITE_DONE) problems.push_back(std::string("cannot read: ") + sqlite3_errmsg(db));
    sqlite3_finalize(s);
  };
  // One read transaction, so that a running host cannot change the ledger between the queries.
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
    problems.push_back(std::string("cannot begin reading: ") + sqlite3_errmsg(db));
  text += "cards:\n";
  query(
      "SELECT c.pan, c.opening, c.balance, c.held, c.pin_failures,"
      " (SELECT COALESCE(SUM(amount), 0) FROM txns t WHERE t.pan = c.pan AND t.status = 'open'),"
      " (SELECT COALESCE(SUM(amount), 0) FROM txns t WHERE t.pan = c.pan AND t.status = 'confirmed')"
      " FROM cards c ORDER BY c.pan",
      [&](sqlite3_stmt* s) {
        std::string pan = columnText(s, 0);
        std::int64_t opening = sqlite3_column_int64(s, 1), balance = sqlite3_column_int64(s, 2);
        std::int64_t held = sqlite3_column_int64(s, 3), open = sqlite3_column_int64(s, 5);
        std::int64_t confirmed = sqlite3_column_int64(s, 6);
        std::snprintf(line, sizeof line,
                      "card %s opening=%" PRId64 " balance=%" PRId64 " held=%" PRId64 " available=%" PRId64
                      " pin_failures=%d\n",
                      maskPan(pan).c_str(), opening, balance, held, balance - held, sqlite3_column_int(s, 4));
        text += line;
        if (held != open) problems.push_back("card " + maskPan(pan) + ": held " + std::to_string(held) +
                                             " but open holds sum to " + std::to_string(open));
        // Reversing a confirmed request puts its amount back and takes it out of the confirmed
        // sum, so opening 10000 with 2500 confirmed still expects balance 7500.
        if (balance != opening - confirmed)
          problems.push_back("card " + maskPan(pan) + ": balance " + std::to_string(balance) + " but opening - confirmed is " +
                             std::to_string(opening - confirmed));
        if (balance - held < 0) problems.push_back("card " + maskPan(pan) + ": overdrawn");
      });
  query("SELECT COALESCE(SUM(opening), 0), COALESCE(SUM(balance), 0), COALESCE(SUM(held), 0) FROM cards",
        [&](sqlite3_stmt* s) {
          std::int64_t opening = sqlite3_column_int64(s, 0), balance = sqlite3_column_int64(s, 1);
          std::int64_t held = sqlite3_column_int64(s, 2);
          std::snprintf(line, sizeof line,
                        "totals opening=%" PRId64 " balance=%" PRId64 " held=%" PRId64 " available=%" PRId64 "\n",
                        opening, balance, held, balance - held);
          text += line;
        });
  // Statuses with no rows read as 0 in the tally, since operator[] adds them.
  std::map<std::string, int> counts;
  query("SELECT status, COUNT(*) FROM txns GROUP BY status", [&](sqlite3_stmt* s) {
    std::string status = columnText(s, 0);
    counts[status] = sqlite3_column_int(s, 1);
    if (status != "open" && status != "confirmed" && status != "reversed")
      problems.push_back("unknown status '" + status + "'");
  });
  // Counts requests whose card number has no row in cards.
  query("SELECT COUNT(*) FROM txns t WHERE NOT EXISTS (SELECT 1 FROM cards c WHERE c.pan = t.pan)",
        [&](sqlite3_stmt* s) {
          if (sqlite3_column_int(s, 0) > 0) problems.push_back("requests for cards the ledger does not hold");
        });
  if (withRows) {
    text += "requests:\n";
    query("SELECT id, created, terminal, stan, date8, time6, kind, pan, amount, rrn, status, settled, detail"
          " FROM txns ORDER BY id",
          [&](sqlite3_stmt* s) {
            std::snprintf(line, sizeof line,
                          "%" PRId64 " %s terminal=%s stan=%s sent=%s-%s %s card=%s amount=%" PRId64
                          " rrn=%s %s%s%s%s%s\n",
                          static_cast<std::int64_t>(sqlite3_column_int64(s, 0)), columnText(s, 1).c_str(),
                          columnText(s, 2).c_str(), columnText(s, 3).c_str(), columnText(s, 4).c_str(),
                          columnText(s, 5).c_str(), columnText(s, 6).c_str(), maskPan(columnText(s, 7)).c_str(),
                          static_cast<std::int64_t>(sqlite3_column_int64(s, 8)), columnText(s, 9).c_str(),
                          columnText(s, 10).c_str(), columnText(s, 11).empty() ? "" : " at ",
                          columnText(s, 11).c_str(), columnText(s, 12).empty() ? "" : " ",
                          columnText(s, 12).c_str());
            text += line;
          });
  }
  // Ends the read transaction opened above.
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::string tally = "open=" + std::to_string(counts["open"]) + " confirmed=" + std::to_string(counts["confirmed"]) +
                      " reversed=" + std::to_string(counts["reversed"]);
  // Consistent only when no check and no read reported a problem.
  consistent = problems.empty();
  if (consistent) {
    text += "consistent " + tally + "\n";
  } else {
    for (const auto& p : problems) text += "problem: " + p + "\n";
    text += "INCONSISTENT " + tally + " problems=" + std::to_string(problems.size()) + "\n";
  }
  return true;
}

}  // namespace acquirer
