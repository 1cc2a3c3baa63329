// A terminal killed in the middle of a stream of status changes: the database it leaves must be
// sound and hold the last status that was committed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "db_fixture.h"

namespace {

struct Step {
  int32_t id;
  int32_t status;
};

// The statuses of one approved purchase, as the driver and the services move them.
const int kCalls[][3] = {{1, -1, -1}, {11, 0, 0}, {12, 1, -1}, {3, -1, 0}, {30, 0, 0}, {31, 0, 0}};

// The child: a terminal streaming transactions through the application's own calls. After each
// call has returned (its commit done) it reports the step on the pipe. It never returns.
[[noreturn]] void streamStatuses(int reportFd) {
  loadDb(0);
  for (int n = 0;; ++n) {
    std::memset(&currentTransaction, 0, sizeof currentTransaction);
    setField(currentTransaction.MTI, "0200");
    setField(currentTransaction.ProcessCode, PROCESS_CODE_PURCHASE);
    setField(currentTransaction.Price, "000000010000");
    currentTransaction.Status = TS_BUILD_REQUEST;
    if (insertTransaction() != SDK_DB_OK) _exit(3);
    Step step{currentTransaction.ID, currentTransaction.Status};
    if (write(reportFd, &step, sizeof step) != sizeof step) _exit(4);
    for (const auto& call : kCalls) {
      updateTransactionStatus(call[0], call[1], call[2]);
      step = {currentTransaction.ID, currentTransaction.Status};
      if (write(reportFd, &step, sizeof step) != sizeof step) _exit(4);
    }
  }
}

// The step that follows a reported one in the child's stream (a new row after a final status).
Step following(const Step& s) {
  if (s.status == TS_REQUEST_SUCCEED_FINALIZED) return {-1, TS_BUILD_REQUEST};   // id not known yet
  int next = s.status;
  nextTransactionStatus(s.status, s.status == 12 ? 1 : -1, 0, &next);
  return {s.id, next};
}

class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  ~ChildGuard() { stop(); }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_;
};

class Crash : public FreshDb {};

TEST_F(Crash, KilledMidStreamLeavesASoundFileWithTheLastCommittedStatus) {
  struct Moment {
    int reports;       // steps reported before the kill
    int delayMicros;   // then this long into the next commit
  } moments[] = {{1, 0}, {2, 700}, {4, 1900}, {7, 2600}, {12, 3300}, {20, 250}, {33, 4100}, {54, 4900}};

  int round = 0;
  for (const auto& moment : moments) {
    ++round;
    termsdk::db::close();   // the child opens its own connection, as the terminal would
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      streamStatuses(fds[1]);
    }
    ChildGuard child(pid);
    close(fds[1]);
    std::vector<Step> reported;
    Step step;
    while (static_cast<int>(reported.size()) < moment.reports && read(fds[0], &step, sizeof step) == sizeof step)
      reported.push_back(step);
    usleep(static_cast<useconds_t>(moment.delayMicros));
    child.stop();
    while (read(fds[0], &step, sizeof step) == sizeof step) reported.push_back(step);
    close(fds[0]);
    ASSERT_FALSE(reported.empty()) << "round " << round;

    ASSERT_EQ(loadDb(0), SDK_DB_OK);
    EXPECT_EQ(termsdk::db::integrityCheck(), "ok") << "round " << round;
    ASSERT_EQ(getLastTransaction(), SDK_DB_OK) << "round " << round;
    const Step& last = reported.back();
    Step stored{currentTransaction.ID, currentTransaction.Status};
    Step after = following(last);
    bool isLast = stored.id == last.id && stored.status == last.status;
    // The kill may land after a commit and before its report.
    bool isNext = after.id == -1 ? stored.id > last.id && stored.status == after.status
                                 : stored.id == after.id && stored.status == after.status;
    EXPECT_TRUE(isLast || isNext) << "round " << round << ": reported " << last.id << "/" << last.status
                                  << ", stored " << stored.id << "/" << stored.status;
    // Every transaction the stream reported as finished is stored finished.
    for (const Step& s : reported) {
      if (s.status != TS_REQUEST_SUCCEED_FINALIZED) continue;
      DbCondition byId{1, SDK_DB_EQUAL, &s.id};
      SdkDbCondition condition;
      ASSERT_EQ(buildDbConditions(&transactionTableDef, &byId, 1, &condition), 0);
      ASSERT_EQ(sdkDbSearchRecord(TRANSACTION_TABLE, &condition, &transactionTableDef), SDK_DB_OK);
      EXPECT_EQ(currentTransaction.Status, TS_REQUEST_SUCCEED_FINALIZED) << "round " << round << " id " << s.id;
    }
  }
  EXPECT_GT(getTransactionCount(), 0);
}

}  // namespace
