// Cards at the idle screen of the real payterm binary: refused swipes leave the idle screen with an
// error beep and nothing else, a good card opens the customer menu, and a card swiped while a
// service runs does not open the menu again afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "in_service.h"

namespace {

using paytest::contains;

const char kCustomerTitle[] = "Choose a service";

// A terminal in service: the customer menu opens only on a terminal that may take a transaction.
class CustomerCard : public paytest::InService {
 protected:
  // Events until an error beep, or the time is up.
  std::string eventsUntilErrorBeep(int ms) {
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!contains(seen, "\"event\":\"beep\"") || !contains(seen, "\"kind\":1")) {
      if (std::chrono::steady_clock::now() > deadline) break;
      seen += terminal.command("events");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return seen;
  }
  bool traceShows(const std::string& text, int ms) { return traced(text, ms); }
};

TEST_F(CustomerCard, RefusedSwipesKeepTheIdleScreen) {
  struct Case { const char* why; const char* command; };
  const Case cases[] = {
      {"the card number only (16 characters)", "swipe 6037991234567893"},
      {"a wrong Luhn digit", "swipe 6219861012345678=2812"},
      {"a number beginning with 0", "swipe 0603799123456780=2912"},
      {"letters", "swipe ABCDEFGHIJKLMNOPQRST"},
      {"a short track", "swipe 603799"},
      {"a stripe the reader cannot read", "swipe"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(contains(terminal.command(c.command), "\"ok\":true")) << c.why;
    std::string events = eventsUntilErrorBeep(10000);
    EXPECT_TRUE(contains(events, "\"kind\":1")) << c.why << ": " << events;
    std::string screen = terminal.command("screen");
    EXPECT_TRUE(contains(screen, "G3QMR")) << c.why << ": " << screen;
    EXPECT_FALSE(contains(screen, kCustomerTitle)) << c.why;
  }
  // 200 characters are no track 2: the reader does not take them at all.
  std::string answer = terminal.command("swipe 6037991234567893=" + std::string(183, '1'));
  EXPECT_TRUE(contains(answer, "\"ok\":false")) << answer;
  EXPECT_FALSE(contains(terminal.readFile("trace.log"), "customerMenu::"));
  EXPECT_TRUE(sim->requests("0200").empty()) << sim->log();
}

TEST_F(CustomerCard, GoodCardOpensTheCustomerMenuAndCancelReturns) {
  terminal.command("swipe 6037991234567893=29121010000012300000");
  std::string menu = terminal.command(std::string("wait ") + kCustomerTitle + " 10000");
  ASSERT_TRUE(contains(menu, "\"ok\":true")) << menu;
  // The six services in their order, each switched on in setting.ini.
  for (const char* row : {" 1. Purchase\"", " 2. Purchase with ID", " 3. Subsidised purchase", " 4. Mobile charge",
                          " 5. Balance inquiry - Fee 0 Rial", " 6. Bill payment"})
    EXPECT_TRUE(contains(menu, row)) << row << menu;
  terminal.command("key CANCEL");
  EXPECT_TRUE(contains(terminal.command("wait G3QMR 10000"), "\"ok\":true"));
  EXPECT_TRUE(traceShows("customerMenu::result[-1] join[0]", 5000));
}

// The customer menu closed the reader; the card swiped meanwhile is refused when the idle screen
// comes back instead of opening the menu a second time.
TEST_F(CustomerCard, SwipeWhileAServiceRunsIsRefused) {
  terminal.command("swipe 6037991234567893=29121010000012300000");
  ASSERT_TRUE(contains(terminal.command(std::string("wait ") + kCustomerTitle + " 10000"), "\"ok\":true"));
  terminal.command("events");
  terminal.command("swipe 6037991234567893=29121010000012300000");
  terminal.command("key CANCEL");
  EXPECT_TRUE(traceShows("flushMagnetCard::1 swipe(s) made while the reader was closed refused", 10000));
  EXPECT_TRUE(contains(eventsUntilErrorBeep(5000), "\"kind\":1"));
  std::string screen = terminal.command("screen");
  EXPECT_TRUE(contains(screen, "G3QMR")) << screen;
  EXPECT_FALSE(contains(screen, kCustomerTitle)) << screen;
}

// The acquirer's sample cards as a person swipes them (the README's table): the load tool's card
// fails the Luhn check and never reaches the customer menu.
TEST_F(CustomerCard, SampleCardsAtTheSwipe) {
  struct Case { const char* track2; bool opensMenu; };
  const Case cases[] = {
      {"6037991234567893=29121010000012300000", true},  {"6219861012345673=28121010000045600000", true},
      {"5892101234567895=27061010000078900000", true},  {"6274121234567899=20011010000011100000", true},
      {"6037990000000001=29121010000011100000", false},
  };
  for (const Case& c : cases) {
    terminal.command("events");
    terminal.command(std::string("swipe ") + c.track2);
    if (c.opensMenu) {
      EXPECT_TRUE(contains(terminal.command(std::string("wait ") + kCustomerTitle + " 10000"), "\"ok\":true")) << c.track2;
      terminal.command("key CANCEL");
    } else {
      EXPECT_TRUE(contains(eventsUntilErrorBeep(10000), "\"kind\":1")) << c.track2;
    }
    EXPECT_TRUE(contains(terminal.command("wait G3QMR 10000"), "\"ok\":true")) << c.track2;
  }
  EXPECT_TRUE(sim->requests("0200").empty());
  std::string trace = terminal.readFile("trace.log");
  size_t menus = 0;
  for (size_t at = trace.find("customerMenu::result["); at != std::string::npos;
       at = trace.find("customerMenu::result[", at + 1))
    ++menus;
  EXPECT_EQ(menus, 4u) << "the customer menu opened for a refused card";
}

}  // namespace
