// A storage that fills up while a purchase is under way, switched on through the control socket as
// a person would: the request left, the host approved, and the terminal could not store the
// answer. It used to send the advice, show nothing, print nothing and reverse at the next start
// the sale it had itself confirmed.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "in_service.h"

namespace {

using paytest::contains;

class StorageFull : public paytest::InService {};

TEST_F(StorageFull, DuringAPurchaseTheApprovalIsReversedNotActedOn) {
  ASSERT_EQ(walk("6037991234567893=29121010000012300000",
                 {{"Choose a service", "1"}, {"Enter amount", "130000E"}, {"Enter PIN", "1234"}}),
            "");
  // From the fourth database write on, the storage is full: the trace number, the row and its
  // step to "sending" are stored, the request leaves, and nothing after it can be stored.
  ASSERT_TRUE(contains(terminal.command("device storage-full-at 4"), "\"ok\":true"));
  press('E');
  ASSERT_FALSE(keys.waitFor(paytest::literal(paytest::uiMessage(299)), 20000).empty()) << terminal.command("screen");
  ASSERT_TRUE(backToIdle());

  EXPECT_EQ(sim->requests("0200").size(), 1u) << sim->log();
  EXPECT_EQ(sim->requests("0220").size(), 0u) << "no advice for an approval not stored:\n" << sim->log();
  EXPECT_EQ(sim->requests("0400").size(), 1u) << "reversed at once:\n" << sim->log();
  std::vector<std::string> tickets = ticketTexts();
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_TRUE(contains(tickets[0], "refunded to your account")) << tickets[0];
  EXPECT_TRUE(std::regex_search(storedRows(), std::regex("purchase +130000 .* TS_REQUEST_SEND"))) << storedRows();

  // Space again and a restart: recovery reverses once more (the host takes a second reversal as
  // done) and closes the row.
  ASSERT_TRUE(contains(terminal.command("device storage-full-at 0"), "\"ok\":true"));
  terminal.stop();
  terminal.start(timeScale);
  ASSERT_TRUE(backToIdle()) << terminal.command("screen");
  EXPECT_EQ(sim->requests("0400").size(), 2u) << sim->log();
  EXPECT_TRUE(std::regex_search(storedRows(), std::regex("purchase +130000 .* TS_REQUEST_REVERSE_FINALIZED")))
      << storedRows();
  EXPECT_EQ(sim->ledgerLine(), "consistent open=0 confirmed=0 reversed=1");
  // Two reversal notices, no receipt of an approval.
  tickets = ticketTexts();
  EXPECT_EQ(tickets.size(), 2u);
  for (const std::string& text : tickets) EXPECT_TRUE(contains(text, "refunded to your account")) << text;
}

}  // namespace
