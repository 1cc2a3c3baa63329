// The idle screen's minute rules and the merchant-name split, minute by minute.
#include <gtest/gtest.h>

#include <string>

#include "app/idle_rules.h"

namespace {

struct MinuteRun {
  int dims = 0, recoveries = 0, idles = 0, haltMinute = -1;
};

// Runs the idle rules for a number of minutes, as the idle loop would.
MinuteRun runMinutes(int count, int standby, int turnoff) {
  MinuteRun r;
  for (int m = 1; m <= count; ++m) {
    IdleMinuteActions a = idleMinuteActions(m, standby, turnoff);
    r.dims += a.dim;
    r.recoveries += a.recoveryRuns;
    r.idles += a.enterIdle;
    if (a.halt && r.haltMinute < 0) r.haltMinute = m;
  }
  return r;
}

TEST(IdleRules, MinuteTable) {
  struct Case { const char* name; int minutes, standby, turnoff; MinuteRun expected; };
  const Case cases[] = {
      // zeros are taken as 5 and 60 minutes
      {"defaults", 60, 0, 0, {1, 12 + 4, 12, 60}},
      // standby 1: idle every minute, recovery every minute plus every 15th
      {"standby 1", 30, 1, 100, {1, 30 + 2, 30, -1}},
      // a negative turn-off time is never reached
      {"never off", 200, 5, -1, {1, 40 + 13, 40, -1}},
      // standby 15 coincides with the 15-minute recovery: two runs in that minute
      {"coinciding", 15, 15, 60, {1, 2, 1, -1}},
      {"halt at 3", 3, 5, 3, {1, 0, 0, 3}},
  };
  for (const Case& c : cases) {
    MinuteRun r = runMinutes(c.minutes, c.standby, c.turnoff);
    EXPECT_EQ(r.dims, c.expected.dims) << c.name;
    EXPECT_EQ(r.recoveries, c.expected.recoveries) << c.name;
    EXPECT_EQ(r.idles, c.expected.idles) << c.name;
    EXPECT_EQ(r.haltMinute, c.expected.haltMinute) << c.name;
  }
}

TEST(IdleRules, ZeroTimeoutsAreReplacedInPlace) {
  int standby = 0, turnoff = 0;
  idleMinuteActions(1, standby, turnoff);
  EXPECT_EQ(standby, 5);
  EXPECT_EQ(turnoff, 60);
}

TEST(SplashName, SplitRules) {
  const std::string word48 = std::string(20, 'a') + " " + std::string(27, 'b');   // 48 bytes, space at 20
  struct Case { const char* name; std::string text; bool twoLines; size_t firstLength; };
  const Case cases[] = {
      {"47 bytes stay on one line", std::string(47, 'x'), false, 47},
      {"48 bytes split at the last space", word48, true, 20},
      {"space at position 48 itself", std::string(48, 'y') + " tail", true, 48},
      {"no space at 1..48 splits after 36", " " + std::string(60, 'z'), true, 36},
      {"a space only beyond 48 does not count", std::string(50, 'w') + " end", true, 36},
  };
  for (const Case& c : cases) {
    SplashNameLines l = splitSplashName(c.text.c_str());
    EXPECT_EQ(l.twoLines, c.twoLines) << c.name;
    EXPECT_EQ(l.firstLength, c.firstLength) << c.name;
  }
}

}  // namespace
