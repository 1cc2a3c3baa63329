// The host's ledger in SQLite: card balances, the holds of approved requests and what became of
// them (confirmed by an advice, released by a reversal), and the terminals' keys.
//
// Every change is durable before it is answered: one writer thread applies the changes waiting in
// its queue inside one transaction (each in its own savepoint) and commits with synchronous=FULL,
// so many terminals share one disk sync ("group commit"). A caller hears of its change only once
// the commit that holds it is on the disk, through a callback run on the writer thread (so that no
// thread sits waiting for the disk); when that commit fails, the change never happened and the
// callback says so.
#ifndef ACQUIRER_LEDGER_H
#define ACQUIRER_LEDGER_H

#include <sqlite3.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config.h"
#include "keys.h"
#include "ledger_sql.h"
#include "log.h"

namespace acquirer {

// A financial request to hold money for.
struct HoldRequest {
  std::string terminal, stan, date8, time6;
  std::string pan, kind, processingCode, detail;
  std::int64_t amount = 0;
  bool pinOk = false;
};

struct HoldResult {
  std::string code;  // response code
  std::string rrn;
};

struct BalanceResult {
  std::string code;
  std::int64_t balance = 0, available = 0;
};

// An advice or reversal names its original by terminal, STAN and the time of day it was sent.
struct OriginalRef {
  std::string terminal, stan, time6;
  std::string rrn;  // advices only
};

class Ledger {
 public:
  Ledger() = default;
  ~Ledger();
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;

  // Problems of the database (a statement that cannot be prepared, a step that fails) go to log
  // (to stderr before one is set).
  void setLog(Log* log) { log_ = log; }
  // Creates the file if need be, readable and writable by its owner only.
  bool open(const std::string& path, std::string& error);
  void close();

  // Adds the cards the ledger does not know yet, with their opening balance.
  bool seedCards(const std::map<std::string, Card>& cards, std::string& error);
  bool loadKeys(std::map<std::string, TerminalKeys>& keys, std::string& error);

  // Each call returns at once; done runs after the commit that holds the change, on the writer
  // thread (it should be quick: the next batch waits for it). Codes: 00 done; 14 unknown card;
  // 55 wrong PIN; 75 PIN tries exceeded; 94 duplicate request; 51 insufficient funds; 25 no such
  // original; 12 advice of a reversed request; 96 the ledger could not commit.
  void hold(const HoldRequest& request, std::function<void(HoldResult)> done);
  void balance(const std::string& pan, bool pinOk, std::function<void(BalanceResult)> done);
  void confirm(const OriginalRef& original, std::function<void(std::string)> done);
  void release(const OriginalRef& original, std::function<void(std::string)> done);
  void saveKeys(const std::string& terminal, const TerminalKeys& keys, std::function<void(bool)> done);

  static constexpr int kPinTries = 3;

 private:
  // The ledger's rooms: the SQLite writer with its group commit (ledger_writer.cpp) and the money
  // rules its jobs apply (ledger_money.cpp); the offline report and cut-over are functions of their
  // own below (ledger_report.cpp, ledger_cutover.cpp).
  struct Job {
    std::function<bool(Ledger&)> work;
    std::function<void(bool committed)> after;
  };
  // A request as the ledger found it.
  struct Original {
    std::int64_t id = 0, amount = 0;
    std::string pan, status, rrn;
  };
  enum class Found { Row, None, Failed };
  // The writer's transaction control, in SQLite's words (kept apart from the money rules' SQL).
  enum class Control { Begin, Commit, Savepoint, RollbackToSavepoint, ReleaseSavepoint, Count };

  // Runs work in the writer's next commit, then after (false when work failed or the commit did,
  // or the ledger is closed).
  void runAsync(std::function<bool(Ledger&)> work, std::function<void(bool)> after);
  // The same, waiting for the commit.
  bool run(std::function<bool(Ledger&)> work);
  void writerLoop();
  // Applies a batch in one transaction and commits it; ok[i] says whether job i took effect. False
  // when nothing of it was committed.
  bool applyBatch(std::vector<Job>& batch, std::vector<bool>& ok);
  void checkpointLoop();
  void report(const std::string& what);
  // A cached statement; nullptr (reported) when it cannot be prepared.
  sqlite3_stmt* stmt(Statement statement);
  sqlite3_stmt* prepared(sqlite3_stmt*& cached, const char* sql);
  bool exec(const char* sql);
  bool step(Control control);
  // Steps a bound statement: done() for a change, find() for a query's first row. Failures are
  // reported with SQLite's reason (what names the step).
  bool done(sqlite3_stmt* s, const char* what);
  Found find(sqlite3_stmt* s, const char* what);
  Found findOriginal(const OriginalRef& ref, Original& o);
  // Settles an original: mark takes the settled time and the id, move the amount (amountBinds
  // times) and the card number.
  bool settle(const Original& o, Statement mark, Statement move, int amountBinds);
  // An advice or a reversal: finds the original (25 when there is none) and lets rule decide the
  // code and settle it.
  using SettleRule = bool (*)(Ledger&, const Original&, std::string& code);
  void settleOriginal(const OriginalRef& ref, SettleRule rule, std::function<void(std::string)> done);
  std::string nextRrn();
  // PIN bookkeeping, given the card's failures so far: refusal is "" when the PIN may be used, else
  // the refusal code. False when the ledger failed.
  bool checkPin(const std::string& pan, int failures, bool pinOk, std::string& refusal);

  sqlite3* db_ = nullptr;
  sqlite3* checkpointDb_ = nullptr;
  std::array<sqlite3_stmt*, kStatementCount> statements_{};
  std::array<sqlite3_stmt*, static_cast<std::size_t>(Control::Count)> controls_{};
  std::mutex mutex_;
  std::condition_variable wake_, checkpointWake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::thread writer_, checkpointer_;
  std::uint64_t rrnCounter_ = 0;
  int logFrames_ = 0;  // frames in the log after the last commit (the writer's own)
  Log* log_ = nullptr;
};

// The ledger as text (cards, then every request) followed by the consistency line, for
// `acquirer-sim ledger`. consistent is false when the holds, balances and statuses disagree.
bool reportLedger(const std::string& path, bool withRows, std::string& text, bool& consistent);
// The cut-over: releases every open hold of the ledger file in one transaction; released receives
// how many. False (error set, nothing changed) when the file cannot be changed.
bool releaseOpenHolds(const std::string& path, long& released, std::string& error);

}  // namespace acquirer

#endif
