// Each fault rule once: the magic amounts of the sample configuration and rules switched through
// the admin port while the host runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "sim_harness.h"

using namespace acqtest;

namespace {

class AcquirerFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ready()) << sim.log();
    terminalReady();
  }
  SimProcess sim;
  Term term{sim};
};

}  // namespace

TEST_F(AcquirerFaults, MagicDeclineHoldsNothing) {
  EXPECT_EQ(term.code(term.financial("10051")), "51");
  EXPECT_EQ(term.code(term.financial("10061")), "61");
  EXPECT_EQ(sim.ledgerLine(), "consistent open=0 confirmed=0 reversed=0");
}

TEST_F(AcquirerFaults, LostAnswerLeavesAHoldThatTheBusyReversalReleasesAtLast) {
  Request purchase = term.financial("10801");
  Fields answer;
  EXPECT_FALSE(term.exchange(purchase, answer, nullptr, 500));
  EXPECT_EQ(sim.ledgerLine(), "consistent open=1 confirmed=0 reversed=0");
  // The reversal of this amount is answered "host busy" twice, then served.
  EXPECT_EQ(term.code(term.reversal(purchase)), "80");
  EXPECT_EQ(term.code(term.reversal(purchase)), "80");
  EXPECT_EQ(term.code(term.reversal(purchase)), "00");
  EXPECT_EQ(term.balances(), std::make_pair(kCardBalance, kCardBalance));
  EXPECT_EQ(sim.ledgerLine(), "consistent open=0 confirmed=0 reversed=1");
}

TEST_F(AcquirerFaults, ClosedConnectionAndMissingField39StillHold) {
  Fields answer;
  EXPECT_FALSE(term.exchange(term.financial("10804"), answer, nullptr, 3000));
  Term other(sim);
  EXPECT_EQ(other.code(other.financial("10805"), &answer), "no39");
  EXPECT_EQ(answer.get(0), "0210");
  EXPECT_EQ(sim.ledgerLine(), "consistent open=2 confirmed=0 reversed=0");
  EXPECT_NE(sim.log().find("(closed) fault magic-close: close"), std::string::npos);
}

TEST_F(AcquirerFaults, BusyAdviceIsRetriedUntilAccepted) {
  Request purchase = term.financial("10806");
  ASSERT_EQ(term.code(purchase), "00");
  std::string rrn = currentTransaction.RRN;
  EXPECT_EQ(term.code(term.advice(purchase, rrn)), "91");
  EXPECT_EQ(term.code(term.advice(purchase, rrn)), "91");
  EXPECT_EQ(term.code(term.advice(purchase, rrn)), "00");
  EXPECT_EQ(sim.ledgerLine(), "consistent open=0 confirmed=1 reversed=0");
}

TEST_F(AcquirerFaults, AdminRulesDelayEveryNthAndSwitching) {
  EXPECT_EQ(sim.adminCommand("fault slow amount=10333 action=delay delay_ms=400"), "ok\n");
  EXPECT_EQ(term.code(term.financial("10333")), "00");
  EXPECT_NE(sim.log().find("fault slow: delay"), std::string::npos) << sim.log();

  EXPECT_EQ(sim.adminCommand("fault third every=3 mti=0200 card=6037991234567893 action=decline code=05"), "ok\n");
  EXPECT_EQ(term.code(term.financial("1000")), "00");
  EXPECT_EQ(term.code(term.financial("1000")), "00");
  EXPECT_EQ(term.code(term.financial("1000")), "05");
  EXPECT_EQ(term.code(term.financial("1000")), "00");

  std::string listing = sim.adminCommand("faults");
  EXPECT_NE(listing.find("fault third action=decline code=05 card=6037991234567893 mti=0200 every=3 enabled=1"),
            std::string::npos)
      << listing;
  EXPECT_EQ(sim.adminCommand("disable magic-decline-51"), "ok\n");
  EXPECT_EQ(term.code(term.financial("10051")), "00");
  EXPECT_EQ(sim.adminCommand("enable magic-decline-51"), "ok\n");
  EXPECT_EQ(term.code(term.financial("10051")), "51");
  EXPECT_EQ(sim.adminCommand("remove nosuchrule"), "error no fault rule 'nosuchrule'\n");
  EXPECT_EQ(sim.adminCommand("fault broken action=explode").rfind("error ", 0), 0u);
  EXPECT_EQ(sim.adminCommand("fault half action=decline").rfind("error ", 0), 0u);  // no code
}

TEST_F(AcquirerFaults, WrongMacOnTheLogonAnswer) {
  ASSERT_EQ(sim.adminCommand("fault badlogon terminal=12345678 mti=0800 action=badmac"), "ok\n");
  unsigned char pinKcv[4];
  ASSERT_EQ(generateKCV(1, PIN_INDEX, pinKcv), 0);
  // The terminal refuses the answer and writes no key.
  EXPECT_EQ(term.code(term.logon()), "badmac");
  unsigned char after[4];
  ASSERT_EQ(generateKCV(1, PIN_INDEX, after), 0);
  EXPECT_EQ(std::memcmp(pinKcv, after, 3), 0);
  // The host still knows the keys the terminal kept.
  EXPECT_EQ(term.code(term.financial("1000")), "00");
}

// Fault rules added, switched and removed through the admin port while many connections keep the
// host busy: every pair is answered (approved or declined, never lost), the ledger adds up and
// the host ends cleanly. Run under ThreadSanitizer too, where a race in the rules or the ledger
// ends the host with an error.
TEST(AcquirerLoad, FaultsSwitchedMidRun) {
  SimProcess sim;
  ASSERT_TRUE(sim.ready()) << sim.log();
  std::atomic<bool> finished{false};
  paytest::ToolRun load;
  std::thread loadgen([&] {
    load = paytest::runProgram(ACQUIRER_LOADGEN_PATH, {"--server", "127.0.0.1:" + std::to_string(sim.host.port),
                                                       "--connections", "16", "--pairs", "600"});
    finished = true;
  });
  const char* const switches[] = {
      "fault slow every=7 mti=0200 action=delay delay_ms=20",
      "fault fifth every=5 mti=0200 action=decline code=05",
      "disable slow",
      "disable fifth",
      "enable fifth",
      "enable slow",
      "remove slow",
      "remove fifth",
  };
  int rounds = 0;
  while (!finished) {
    for (const char* command : switches) EXPECT_EQ(sim.adminCommand(command), "ok\n") << command;
    ++rounds;
  }
  loadgen.join();
  EXPECT_EQ(load.status, 0) << load.all();
  EXPECT_NE(load.out.find("failed=0"), std::string::npos) << load.all();
  EXPECT_GT(rounds, 0);
  std::string ledger;
  EXPECT_EQ(sim.ledgerReport(ledger), 0) << ledger;
  EXPECT_EQ(sim.stop(), 0) << sim.log().substr(0, 4000);
}
