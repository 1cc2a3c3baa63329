// What a person sees on a terminal in service, in Persian and in English, read through the control
// socket as a person reads it: the idle screen names the merchant (English too, where the host
// gave only the Persian name), a balance inquiry's result is titled once, and its receipt gives the
// amounts with their currency word apart, in Persian digits read left to right.
#include <gtest/gtest.h>

#include <string>

#include "in_service.h"

namespace {

using namespace paytest;

const char kMerchantName[] = "فروشگاه نمونه";  // the sample acquirer's name for the demo merchant

// ASCII digits as Persian digits, in the same order.
std::string persianDigits(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += c >= '0' && c <= '9' ? std::string("\xDB") + static_cast<char>(0xB0 + (c - '0')) : std::string(1, c);
  return out;
}

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class ScreensSeen : public InService, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    settings.push_back({"MISC", "Language", std::to_string(GetParam())});
    InService::SetUp();
  }
  std::string digits(const std::string& ascii) const { return GetParam() == 1 ? ascii : persianDigits(ascii); }
};

TEST_P(ScreensSeen, IdleNamesTheMerchantAndABalanceReadsWhole) {
  const int language = GetParam();
  EXPECT_TRUE(contains(terminal.command("screen"), kMerchantName)) << terminal.command("screen");

  terminal.command(std::string("swipe ") + kDemoTrack2);
  ASSERT_FALSE(keys.waitFor(uiMessage(36, language)).empty()) << terminal.command("screen");
  keys.press("5");
  ASSERT_FALSE(keys.waitFor(uiMessage(52, language)).empty()) << terminal.command("screen");
  keys.type(kDemoPin);
  keys.press("ENTER");
  const std::string amount = digits("5,000,000") + " " + uiMessage(5, language);
  const std::string result = keys.waitFor(amount, 20000);
  ASSERT_FALSE(result.empty()) << terminal.command("screen");
  // The title is the balance label, its service's name once.
  const std::string title = "\"title\":\"" + uiMessage(2, language) + " - " + uiMessage(51, language) + " " +
                            digits("0") + " " + uiMessage(5, language) + "\"";
  EXPECT_TRUE(contains(result, title)) << result;
  EXPECT_EQ(count(result, uiMessage(2, language)), 1u) << result;

  keys.press("ENTER");  // the Print button
  ASSERT_TRUE(backToIdle());
  const std::string tickets = terminal.command("tickets");
  EXPECT_EQ(count(tickets, amount), 2u) << "the balance and the available balance: " << tickets;
  EXPECT_FALSE(contains(tickets, digits("5,000,000") + uiMessage(5, language))) << tickets;
  EXPECT_TRUE(contains(tickets, kMerchantName)) << tickets;
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreensSeen, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 1 ? "English" : "Persian"; });

}  // namespace
