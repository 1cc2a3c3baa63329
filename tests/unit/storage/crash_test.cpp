// A terminal whose power goes at a database commit: the power cut is the SDK's commit countdown
// fault (the process kills itself right after the Nth durable commit), swept over every commit of
// a stream of transactions. After each cut the database must open, be sound, and hold every
// commit made before the cut, the Nth included.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "core/faults.h"
#include "core/terminal.h"
#include "db_fixture.h"

namespace {

using termsdk::faults::Countdown;

constexpr int kTransactions = 3;

// The statuses of one approved purchase, as the driver and the services move them.
const int kCalls[][3] = {{1, -1, -1}, {11, 0, 0}, {12, 1, -1}, {3, -1, 0}, {30, 0, 0}, {31, 0, 0}};

// What one call of the application left: the commits made so far, and the row it worked on.
struct Step {
  long commits;
  int32_t id;       // 0: no row (opening the database)
  int32_t status;
};

// The stream: opening the database, then transactions moved through their statuses with the
// application's own calls. Returns false when a call failed.
bool runWorkload(std::vector<Step>* steps) {
  const long start = termsdk::faults::counted(Countdown::CutAtCommit);
  auto note = [&](int32_t id, int32_t status) {
    steps->push_back({termsdk::faults::counted(Countdown::CutAtCommit) - start, id, status});
  };
  if (loadDb(0) != SDK_DB_OK) return false;
  note(0, 0);
  for (int n = 0; n < kTransactions; ++n) {
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
    setField(currentTransaction.MTI, "0200");
    setField(currentTransaction.ProcessCode, PROCESS_CODE_PURCHASE);
    setField(currentTransaction.Price, "000000010000");
    currentTransaction.Status = TS_BUILD_REQUEST;
    if (insertTransaction() != SDK_DB_OK) return false;
    note(currentTransaction.ID, currentTransaction.Status);
    for (const auto& call : kCalls) {
      updateTransactionStatus(call[0], call[1], call[2]);
      note(currentTransaction.ID, currentTransaction.Status);
    }
  }
  return true;
}

// Every row's status as stored.
std::map<int32_t, int32_t> storedStatuses() {
  std::map<int32_t, int32_t> rows;
  int count = getTransactionCount();
  for (int i = 0; i < count; ++i) {
    if (sdkDbGetRecordByIndex(TRANSACTION_TABLE, i, &transactionTableDef) != SDK_DB_OK) break;
    rows[currentTransaction.ID] = currentTransaction.Status;
  }
  return rows;
}

std::string describe(const std::map<int32_t, int32_t>& rows) {
  std::string text;
  for (const auto& [id, status] : rows) text += " " + std::to_string(id) + "/" + std::to_string(status);
  return text.empty() ? " (none)" : text;
}

// Runs the stream in a child process; the child arms itself with setUp. Returns the child's wait
// status.
template <typename SetUp>
int runChild(SetUp setUp) {
  termsdk::db::close();   // the child opens its own connection, as the terminal would
  pid_t pid = fork();
  if (pid == 0) {
    setUp();
    std::vector<Step> ignored;
    _exit(runWorkload(&ignored) ? 0 : 3);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

class Crash : public FreshDb {
 protected:
  // No connection and no file: the next open starts from nothing, as a new terminal does.
  static void removeDatabase() {
    termsdk::db::close();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((dbPath() + suffix).c_str());
  }
};

TEST_F(Crash, PowerCutAtEveryCommitLeavesASoundFileWithEveryCommitMade) {
  removeDatabase();
  std::vector<Step> steps;
  ASSERT_TRUE(runWorkload(&steps));
  const long total = steps.back().commits;
  ASSERT_GT(total, kTransactions * 7);

  for (long cut = 1; cut <= total + 1; ++cut) {
    SCOPED_TRACE("power cut at commit " + std::to_string(cut) + " of " + std::to_string(total));
    removeDatabase();
    int status = runChild([cut] { termsdk::faults::arm(Countdown::CutAtCommit, static_cast<int>(cut)); });
    if (cut <= total) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "wait status " << status;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a countdown past the last commit never fires";
    }

    // What must be stored: every call whose commits all came before or at the cut. A call whose
    // commits straddle the cut may have left its row before or after it.
    std::map<int32_t, int32_t> expected;
    int32_t straddling = -1, before = -1, after = -1;
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& s = steps[i];
      if (s.commits <= cut) {
        if (s.id > 0) expected[s.id] = s.status;
      } else if (straddling < 0 && i > 0 && steps[i - 1].commits < cut && s.id > 0) {
        straddling = s.id;
        auto known = expected.find(s.id);
        before = known == expected.end() ? -1 : known->second;
        after = s.status;
      }
    }

    ASSERT_EQ(loadDb(0), SDK_DB_OK);
    EXPECT_EQ(termsdk::db::integrityCheck(), "ok");
    std::map<int32_t, int32_t> stored = storedStatuses();
    if (straddling > 0) {
      auto found = stored.find(straddling);
      int32_t got = found == stored.end() ? -1 : found->second;
      EXPECT_TRUE(got == before || got == after) << "row " << straddling << " holds " << got << ", not "
                                                 << before << " or " << after;
      stored.erase(straddling);
      expected.erase(straddling);
    }
    EXPECT_EQ(stored, expected) << "stored:" << describe(stored) << "\nexpected:" << describe(expected);
  }
}

// The same fault switched on through device.ini while the terminal runs, as the control socket's
// `device FAULTS.CutAtCommit N` does: the countdown starts when the value changes.
TEST_F(Crash, DeviceIniCountdownStartsWhenTheValueChanges) {
  removeDatabase();
  int status = 0;
  {
    pid_t pid = fork();
    if (pid == 0) {
      if (loadDb(0) != SDK_DB_OK) _exit(3);
      // Set once the database is open: the commits of the opening are not counted.
      if (!termsdk::setDeviceValue("FAULTS", "CutAtCommit", "2")) _exit(4);
      std::memset(&currentTransaction, 0, sizeof currentTransaction);
      currentTransaction.Status = TS_BUILD_REQUEST;
      if (insertTransaction() != SDK_DB_OK) _exit(5);   // commit 1
      updateTransactionStatus(1, -1, -1);                  // commit 2: the power goes
      updateTransactionStatus(11, 0, 0);
      _exit(0);
    }
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  // Off again before this process commits anything.
  ASSERT_TRUE(termsdk::setDeviceValue("FAULTS", "CutAtCommit", ""));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "wait status " << status;

  ASSERT_EQ(loadDb(0), SDK_DB_OK);
  EXPECT_EQ(termsdk::db::integrityCheck(), "ok");
  int expectedStatus = TS_BUILD_REQUEST;
  nextTransactionStatus(1, -1, -1, &expectedStatus);
  EXPECT_EQ(describe(storedStatuses()), describe({{1, expectedStatus}}));
}

}  // namespace
