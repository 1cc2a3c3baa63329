// The storage faults of the emulated terminal: which writes a countdown refuses, that a refused
// write stores nothing, and that a full storage stays full (settings files included) until the
// value changes.
#include <gtest/gtest.h>

#include <sdk.h>

#include <string>
#include <vector>

#include "core/faults.h"
#include "core/settings.h"
#include "db_fixture.h"

namespace {

using termsdk::faults::Countdown;

class WriteFault : public FreshDb {
 protected:
  void TearDown() override {
    for (Countdown c : {Countdown::FailDbWrite, Countdown::FailIniWrite, Countdown::StorageFullAt})
      termsdk::faults::arm(c, 0);
  }
  // One database write and one settings write per step; what each returned.
  static std::vector<std::string> writes(int steps) {
    std::vector<std::string> out;
    for (int i = 0; i < steps; ++i) {
      std::string step;
      step += updateTransaction() == SDK_DB_OK ? "d" : "D";
      step += addIniKeyValue(FILE_SETTING, "MISC", "Probe", std::to_string(i).c_str()) >= 0 ? "s" : "S";
      out.push_back(step);
    }
    return out;
  }
};

TEST_F(WriteFault, EachCountdownRefusesItsWrites) {
  struct Case {
    const char* why;
    Countdown fault;
    int n;
    std::vector<std::string> steps;   // d/s stored, D/S refused
  };
  const Case cases[] = {
      {"second database write, once", Countdown::FailDbWrite, 2, {"ds", "Ds", "ds", "ds"}},
      {"third settings write, once", Countdown::FailIniWrite, 3, {"ds", "ds", "dS", "ds"}},
      {"full from the second database write", Countdown::StorageFullAt, 2, {"ds", "DS", "DS", "DS"}},
  };
  for (const Case& c : cases) {
    addTransaction("20260101120000");
    termsdk::faults::arm(c.fault, c.n);
    EXPECT_EQ(writes(4), c.steps) << c.why;
    termsdk::faults::arm(c.fault, 0);
    EXPECT_EQ(writes(1), std::vector<std::string>{"ds"}) << c.why << ": healthy again once switched off";
  }
}

TEST_F(WriteFault, ARefusedWriteStoresNothing) {
  const int32_t id = addTransaction("20260101120000", "000001", "", TS_BUILD_REQUEST);
  termsdk::faults::arm(Countdown::FailDbWrite, 1);
  currentTransaction.Status = TS_REQUEST_SEND;
  EXPECT_NE(updateTransaction(), SDK_DB_OK);
  const int count = getTransactionCount();
  termsdk::faults::arm(Countdown::FailDbWrite, 1);
  std::memset(&currentTransaction, 0, sizeof currentTransaction);
  EXPECT_NE(insertTransaction(), SDK_DB_OK);
  EXPECT_EQ(getTransactionCount(), count);
  ASSERT_EQ(getLastTransaction(), SDK_DB_OK);
  EXPECT_EQ(currentTransaction.ID, id);
  EXPECT_EQ(currentTransaction.Status, TS_BUILD_REQUEST);
}

}  // namespace
