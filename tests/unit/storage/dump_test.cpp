// paytool db dump on the database of a terminal root, while the terminal has it open and after
// it closed it.
#include <sys/wait.h>
#include <unistd.h>

#include "db_fixture.h"

namespace {

// Runs paytool with the arguments; returns its exit status and output.
int runPaytool(const std::vector<std::string>& args, std::string* out) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    std::string tool = std::string(PAYTERM_BINARY_DIR) + "/tools/paytool";
    std::vector<char*> argv{tool.data()};
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out->append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Dump : public FreshDb {};

TEST_F(Dump, PrintsEachTransactionAndTheCounters) {
  addTransaction("20260301101500", "000041", "000000004567", TS_REQUEST_SUCCEED_FINALIZED);
  setField(currentTransaction.Price, "000000015000");
  setField(currentTransaction.ResponseCode, "00");
  ASSERT_EQ(updateTransaction(), SDK_DB_OK);
  addTransaction("20260301102000", "000042", "", TS_REQUEST_REVERSE_PRINT_72H);
  setField(currentTransaction.ProcessCode, PROCESS_CODE_TOPUP);
  ASSERT_EQ(updateTransaction(), SDK_DB_OK);
  ASSERT_EQ(setStanNumber(0), 1);
  ASSERT_EQ(setStanNumber(0), 2);

  for (bool terminalRunning : {true, false}) {
    if (!terminalRunning) termsdk::db::close();
    std::string out;
    ASSERT_EQ(runPaytool({"db", "dump", "--root", paytest::terminalRoot()}, &out), 0) << out;
    EXPECT_NE(out.find("Transaction_T: 2 transactions"), std::string::npos) << out;
    EXPECT_NE(out.find("purchase            15000 000041 000000004567 00 TS_REQUEST_SUCCEED_FINALIZED "
                       "20260301101500"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("top-up                  - 000042 -            -  TS_REQUEST_REVERSE_PRINT_72H "
                       "20260301102000"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("TurnRow_T: batch 000000 stan 000002 last-succeed-stan 000000"), std::string::npos) << out;
  }
  ASSERT_EQ(loadDb(0), SDK_DB_OK);
  EXPECT_EQ(getTransactionCount(), 2);   // nothing was changed by the dump
}

TEST_F(Dump, AMissingDatabaseIsAnError) {
  std::string out;
  EXPECT_EQ(runPaytool({"db", "dump", "--root", paytest::rootPath("nowhere")}, &out), 1);
  EXPECT_EQ(runPaytool({"db", "list"}, &out), 2);
}

}  // namespace
