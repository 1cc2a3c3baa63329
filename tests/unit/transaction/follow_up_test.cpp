// Advices and reversals answered with each kind of code, or not at all, by a real acquirer-sim:
// the row is settled or stays due as the code deserves, it keeps the response code of its own
// transaction's answer whatever the follow-up was answered, and a row the host put off still lets
// a customer in.
#include <gtest/gtest.h>

#include <string>

#include "host_fixture.h"
#include "transaction/recovery.h"
#include "transaction/terminal_check.h"

namespace {

using hosttest::countOf;

enum class FollowUp { Advice, Reversal };

struct Case {
  const char* name;
  FollowUp followUp;
  const char* action;     // the host's fault rule for the follow-up; "" answers it 00
  int status;             // stored after the follow-up
  const char* ledger;
  int posState;           // isPOSstateOK(0) while the host keeps answering so: a row left due
                          // keeps the customer out, whatever the code
};

constexpr const char* kHeld = "consistent open=1 confirmed=0 reversed=0";

const Case kCases[] = {
    {"advice 00", FollowUp::Advice, "", TS_REQUEST_SUCCEED_FINALIZED, "consistent open=0 confirmed=1 reversed=0", 0},
    {"advice 12", FollowUp::Advice, "decline code=12", TS_REQUEST_SUCCEED_FINALIZED, kHeld, 0},
    {"advice 25", FollowUp::Advice, "decline code=25", TS_REQUEST_SUCCEED_FINALIZED, kHeld, 0},
    {"advice 91", FollowUp::Advice, "decline code=91", TS_REQUEST_SUCCEED_PRINT, kHeld, -2},
    {"advice 96", FollowUp::Advice, "decline code=96", TS_REQUEST_SUCCEED_PRINT, kHeld, -2},
    // The host confirmed it but the answer never came: the advice stays due, and blocks customers.
    {"advice none", FollowUp::Advice, "noanswer", TS_REQUEST_SUCCEED_PRINT, "consistent open=0 confirmed=1 reversed=0", -2},
    // A confirmation nobody can trust is no confirmation: the advice stays due.
    {"advice with a wrong MAC", FollowUp::Advice, "badmac", TS_REQUEST_SUCCEED_PRINT,
     "consistent open=0 confirmed=1 reversed=0", -2},
    {"reversal 00", FollowUp::Reversal, "", TS_REQUEST_REVERSE_FINALIZED, "consistent open=0 confirmed=0 reversed=1",
     0},
    {"reversal 12", FollowUp::Reversal, "decline code=12", TS_REQUEST_REVERSE_FINALIZED, kHeld, 0},
    {"reversal 25", FollowUp::Reversal, "decline code=25", TS_REQUEST_REVERSE_FINALIZED, kHeld, 0},
    {"reversal 91", FollowUp::Reversal, "decline code=91", TS_REQUEST_REVERSE_PRINT_72H, kHeld, -2},
    {"reversal 96", FollowUp::Reversal, "decline code=96", TS_REQUEST_REVERSE_PRINT_72H, kHeld, -2},
    {"reversal none", FollowUp::Reversal, "noanswer", TS_REQUEST_REVERSE_PRINT_72H, "consistent open=0 confirmed=0 reversed=1",
     -2},
    {"reversal with a wrong MAC", FollowUp::Reversal, "badmac", TS_REQUEST_REVERSE_PRINT_72H,
     "consistent open=0 confirmed=0 reversed=1", -2},
};

class FollowUps : public hosttest::HostFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    loggedOnWithoutRows();
  }
};

TEST_P(FollowUps, StatusStoredCodeAndLedger) {
  const Case& c = GetParam();
  const char* mti = c.followUp == FollowUp::Advice ? "0220" : "0400";
  std::string rule = c.action[0] ? std::string("fault answer mti=") + mti + " action=" + c.action : "";
  // The purchase: approved and printed (its advice due), or never answered (its reversal due).
  if (c.followUp == FollowUp::Reversal) {
    ASSERT_EQ(sim.adminCommand("fault lost mti=0200 action=noanswer"), "ok\n");
  }
  if (!rule.empty()) {
    ASSERT_EQ(sim.adminCommand(rule), "ok\n");
  }
  ASSERT_EQ(linkUp(), 1);
  card("110000");
  int purchase = doTransaction(TT_PURCHASE);
  remoteDisconnectX();
  const char* ownCode = c.followUp == FollowUp::Advice ? "00" : "";
  if (c.followUp == FollowUp::Advice) {
    ASSERT_EQ(purchase, 0);
    checkLastTransactionStatus(1);   // prints the receipt, sends the advice
  }

  EXPECT_EQ(storedStatus(), c.status);
  EXPECT_STREQ(currentTransaction.ResponseCode, ownCode) << "the row keeps its own answer's code";
  expectLedger(c.ledger);

  int sentBefore = countOf(sim.log(), std::string(" mti=") + mti + " stan=");
  EXPECT_EQ(isPOSstateOK(0), c.posState);
  bool due = c.status == TS_REQUEST_SUCCEED_PRINT || c.status == TS_REQUEST_REVERSE_PRINT_72H;
  EXPECT_EQ(countOf(sim.log(), std::string(" mti=") + mti + " stan="), sentBefore + (due ? 1 : 0))
      << "a due row is sent again on the way to the customer menu\n" << sim.log();
  EXPECT_EQ(storedStatus(), c.status);
  EXPECT_STREQ(currentTransaction.ResponseCode, ownCode);
}

INSTANTIATE_TEST_SUITE_P(Codes, FollowUps, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
