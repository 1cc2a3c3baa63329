// The card-number check of the stripe reader.
#include <gtest/gtest.h>

#include "transaction/card_reader.h"

namespace {

TEST(CardCheck, LuhnOnTheFirstSixteenDigits) {
  struct Case { const char* number; int expected; };
  const Case cases[] = {
      {"5555555555554444", 1},
      {"5555555555554445", 0},
      {"0000000000000000", 0},            // a sum of 0 fails
      {"6037991234567893", 1},
      {"60379912345678930000", 1},        // judged by its first 16 digits only
      {"603799123456789", 0},             // too short
      {"60379912345678=3", 0},            // not all digits
  };
  for (const Case& c : cases) EXPECT_EQ(checkLuhnAlgorithm(c.number), c.expected) << c.number;
}

TEST(CardCheck, StartsWith) {
  EXPECT_EQ(startsWith("6037", "6037991234567893"), 0);
  EXPECT_NE(startsWith("6219", "6037991234567893"), 0);
  EXPECT_EQ(startsWith("603799123456789312", "6037"), -1000);
}

}  // namespace
