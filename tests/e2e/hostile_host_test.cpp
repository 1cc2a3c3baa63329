// A purchase on the real payterm through a hostile line: a relay between the terminal and the real
// acquirer-sim changes the host's approval. The customer never sees or gets an approval, the
// reversal leaves at once and crosses the relay untouched, and the acquirer holds nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "answer_relay.h"
#include "in_service.h"

namespace {

using paytest::contains;

const char kDemo[] = "6037991234567893=29121010000012300000";

std::string macZeroed(std::string answer) {
  answer.replace(answer.size() - 8, 8, std::string(8, '\0'));
  return answer;
}

// Field 39 stands right before the terminal and merchant numbers the host echoes.
std::string declinedAndMacZeroed(std::string answer) {
  size_t at = answer.find("00" "12345678" "123456789012345");
  if (at == std::string::npos) ADD_FAILURE() << "no approval code found in the answer";
  else answer[at + 1] = '5';
  return macZeroed(answer);
}

struct Case {
  const char* name;
  std::string (*change)(std::string);
};

class HostileLine : public paytest::InService, public ::testing::WithParamInterface<Case> {
 protected:
  int port() override {
    std::string (*change)(std::string) = GetParam().change;
    relay = std::make_unique<paytest::AnswerRelay>(
        sim->port, [change](const std::string& request, const std::string& answer) {
          return request.compare(0, 4, "0200") == 0 ? change(answer) : answer;
        });
    return relay->port;
  }
  void TearDown() override {
    InService::TearDown();
    relay.reset();
  }
  std::unique_ptr<paytest::AnswerRelay> relay;
};

TEST_P(HostileLine, NoApprovalIsShownPrintedOrStoredAndTheChargeIsReversed) {
  ASSERT_EQ(walk(kDemo, {{"Choose a service", "1"}, {"Enter amount", "120000E"}, {"Enter PIN", "1234E"}}), "");
  // Every screen until the idle screen is back: none shows the approved amount.
  std::vector<std::string> screens;
  while (screens.size() < 400) {
    screens.push_back(terminal.command("screen"));
    if (contains(screens.back(), "G3QMR")) break;
  }
  ASSERT_TRUE(backToIdle());
  for (const std::string& screen : screens) EXPECT_FALSE(contains(screen, "120,000 Rial")) << screen;
  EXPECT_TRUE(traced("answer refused: MAC does not verify")) << trace();
  EXPECT_TRUE(traced("customerMenu::result[-2500]")) << trace();

  std::vector<std::string> tickets = ticketTexts();
  ASSERT_EQ(tickets.size(), 1u) << "the reversal notice only";
  EXPECT_TRUE(contains(tickets[0], "refunded to your account")) << tickets[0];
  EXPECT_TRUE(contains(tickets[0], "Transaction failed")) << tickets[0];
  std::string rows = storedRows();
  EXPECT_TRUE(std::regex_search(rows, std::regex("purchase +120000 .* TS_REQUEST_REVERSE_FINALIZED"))) << rows;
  EXPECT_FALSE(std::regex_search(rows, std::regex(" 0[05] TS_REQUEST"))) << "no refused code is stored\n" << rows;

  EXPECT_EQ(sim->requests("0400").size(), 1u) << sim->log();
  EXPECT_EQ(sim->ledgerLine(), "consistent open=0 confirmed=0 reversed=1");
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileLine,
                         ::testing::Values(Case{"MacZeroed", macZeroed},
                                           Case{"ApprovalTurnedInto05MacZeroed", declinedAndMacZeroed}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
