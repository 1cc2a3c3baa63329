// paytool db dump on the database of a terminal root, while the terminal has it open and after
// it closed it.
#include "db_fixture.h"
#include "tool_run.h"

namespace {

class Dump : public FreshDb {};

// Two rows with different processes, prices and statuses, plus a counters row advanced twice. The
// test checks how each row is laid out in the dump text.
TEST_F(Dump, PrintsEachTransactionAndTheCounters) {
  addTransaction("20260301101500", "000041", "000000004567", TS_REQUEST_SUCCEED_FINALIZED);
  setField(currentTransaction.Price, "000000015000");
  setField(currentTransaction.ResponseCode, "00");
  ASSERT_EQ(updateTransaction(), SDK_DB_OK);
  addTransaction("20260301102000", "000042", "", TS_REQUEST_REVERSE_PRINT_72H);
  setField(currentTransaction.ProcessCode, PROCESS_CODE_TOPUP);
  ASSERT_EQ(updateTransaction(), SDK_DB_OK);
  // On a new database the first call creates the counters row and returns STAN 1, and the second
  // returns 2. That is why the dump shows stan 000002.
  ASSERT_EQ(setStanNumber(0), 1);
  ASSERT_EQ(setStanNumber(0), 2);

  // The dump must read the same file correctly both while this process still holds it open and
  // after close().
  for (bool terminalRunning : {true, false}) {
    if (!terminalRunning) termsdk::db::close();
    paytest::ToolRun run = paytest::paytool({"db", "dump", "--root", paytest::terminalRoot()});
    const std::string& out = run.out;
    ASSERT_EQ(run.status, 0) << out;
    EXPECT_NE(out.find("Transaction_T: 2 transactions"), std::string::npos) << out;
    EXPECT_NE(out.find("purchase            15000 000041 000000004567 00 TS_REQUEST_SUCCEED_FINALIZED "
                       "20260301101500"),
              std::string::npos)
        << out;
    // The row's empty price, RRN and response code each print as "-".
    EXPECT_NE(out.find("top-up                  - 000042 -            -  TS_REQUEST_REVERSE_PRINT_72H "
                       "20260301102000"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("TurnRow_T: batch 000000 stan 000002 last-succeed-stan 000000"), std::string::npos) << out;
  }
  // loadDb(0) reopens the existing file without clearing it. Two rows still present shows that the
  // dump left the data unchanged.
  ASSERT_EQ(loadDb(0), SDK_DB_OK);
  EXPECT_EQ(getTransactionCount(), 2);   // nothing was changed by the dump
}

TEST_F(Dump, AMissingDatabaseIsAnError) {
  // A root with no database gives exit status 1. "db list" with no root gives 2, a different
  // status from a missing database.
  EXPECT_EQ(paytest::paytool({"db", "dump", "--root", paytest::rootPath("nowhere")}).status, 1);
  EXPECT_EQ(paytest::paytool({"db", "list"}).status, 2);
}

}  // namespace
