// Reading and setting the terminal clock through the date-time values and texts.
#include <gtest/gtest.h>

#include <sdk.h>

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "terminal_root.h"

namespace {

class Clock : public ::testing::Test {
 protected:
  void SetUp() override { paytest::terminalRoot(); }
  // Reads all six fields. A failing read is only recorded with EXPECT, so the test goes on with
  // whatever the zero-filled array then holds.
  static std::vector<int> now() {
    int v[6] = {0};
    EXPECT_EQ(getRtcDateTime(v), SDK_OK);
    return {v, v + 6};
  }
  // A refused value is a fatal failure, but ASSERT inside a helper returns only from set, not from
  // the calling test.
  static void set(std::vector<int> v) { ASSERT_EQ(setRtcDateTime(v.data()), SDK_OK); }
};

// The clock runs on, so a read may be a second or two past what was set.
void expectNear(const std::vector<int>& got, const std::vector<int>& want) {
  // Fields 0 to 4 run from year to minute and must match exactly; only index 5, the second, may
  // lag by up to two.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i], want[i]) << "field " << i;
  EXPECT_GE(got[5], want[5]);
  EXPECT_LE(got[5], want[5] + 2);
}

TEST_F(Clock, SetValueReadsBackWholeAndInParts) {
  set({25, 12, 7, 10, 20, 30});
  expectNear(now(), {25, 12, 7, 10, 20, 30});
  int date[3], time[3];
  // The date and time can also be read apart, in the same field order as the whole value.
  EXPECT_EQ(getRtcDate(date), SDK_OK);
  EXPECT_EQ(getRtcTime(time), SDK_OK);
  EXPECT_EQ(std::vector<int>(date, date + 3), (std::vector<int>{25, 12, 7}));
  // time[2] is left unchecked because the second may have moved since the set.
  EXPECT_EQ(time[0], 10);
  EXPECT_EQ(time[1], 20);
}

TEST_F(Clock, ValuesTheClockCannotHoldAreRefusedAndChangeNothing) {
  set({24, 3, 19, 8, 0, 0});
  const std::vector<std::vector<int>> refused = {
      {24, 3, 19, 24, 0, 0},   // hour 24 from the time editor
      {24, 3, 19, -1, 0, 0},  {124, 3, 19, 8, 0, 0}, {24, 2, 30, 8, 0, 0}, {24, 13, 1, 8, 0, 0},
  };
  // The message prints the year and the hour, which tells the refused cases apart.
  for (const auto& v : refused) EXPECT_EQ(setRtcDateTime(v.data()), SDK_PARA_ERR) << v[0] << "/" << v[3];
  expectNear(now(), {24, 3, 19, 8, 0, 0});
}

TEST_F(Clock, HostDateAndTimeSetTheClock) {
  // The host sends an eight-digit YYYYMMDD and a six-digit HHMMSS; year 2025 is stored in field 0
  // as 25.
  EXPECT_EQ(setPosDateTime("20251207", "102030"), SDK_OK);
  expectNear(now(), {25, 12, 7, 10, 20, 30});
  // Short or non-digit fields from a host answer are refused, not read past their end.
  const char* dates[] = {"2025120", "2025x207", ""};
  for (const char* d : dates) EXPECT_EQ(setPosDateTime(d, "102030"), SDK_PARA_ERR) << d;
  EXPECT_EQ(setPosDateTime("20251207", "1020"), SDK_PARA_ERR);
  EXPECT_EQ(setPosDateTime(nullptr, nullptr), SDK_PARA_ERR);
  // None of the refused calls above moved the clock from the value set at the top of this test.
  expectNear(now(), {25, 12, 7, 10, 20, 30});
}

// The shown text is Solar Hijri "YYYY/MM/DD-HH:MM:SS" and lands on the clock as Gregorian; for
// example, 1404/09/16 becomes 25, 12, 7.
TEST_F(Clock, ShownShamsiDateTimeSetsTheGregorianClock) {
  struct {
    const char* shown;
    std::vector<int> clock;
  } cases[] = {
      {"1404/09/16-10:20:30", {25, 12, 7, 10, 20, 30}},
      {"1399/12/30-23:59:00", {21, 3, 20, 23, 59, 0}},
      {"1403/01/01-00:00:00", {24, 3, 20, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setDateShamsi(c.shown), SDK_OK) << c.shown;
    expectNear(now(), c.clock);
  }
  // Refused in turn: hour 24, 30 Esfand in the common year 1402, missing seconds, a non-digit day,
  // and year 1299.
  const char* refused[] = {"1404/09/16-24:00:00", "1402/12/30-10:00:00", "1404/09/16-10:20",
                           "1404/09/1x-10:20:30", "1299/01/01-10:00:00"};
  for (const char* shown : refused) EXPECT_EQ(setDateShamsi(shown), SDK_PARA_ERR) << shown;
  // The last accepted case, 1403/01/01 or 2024-03-20 at midnight, is still on the clock.
  expectNear(now(), {24, 3, 20, 0, 0, 0});
}

}  // namespace
