// STAN and batch numbering in TurnRow_T.
#include "db_fixture.h"

namespace {

// The four text counters of a TurnRow_T row in column order. In a test case, a null batch means no
// row is stored at all.
struct Counters {
  const char* batch;
  const char* stan;
  const char* last;
  const char* original;
};

class Numbering : public FreshDb {
 protected:
  // Resets the global turnRow, which turnRowTableDef reads from, then inserts it as a row. Text
  // fields are copied with setField.
  static void store(const Counters& c) {
    turnRow = TurnRowRecord{};
    setField(turnRow.BachNo, c.batch);
    setField(turnRow.StanNo, c.stan);
    setField(turnRow.LastStanNo, c.last);
    setField(turnRow.OriginalStanNo, c.original);
    ASSERT_EQ(sdkDbInsertRecord(&turnRowTableDef), SDK_DB_OK);
  }
  // Requires exactly one counters row, reads it back into turnRow and compares each field. The
  // label names the failing case.
  static void expectStored(const Counters& c, const std::string& label) {
    ASSERT_EQ(recordGetNum(TURN_ROW_TABLE), 1) << label;
    turnRow = TurnRowRecord{};
    ASSERT_EQ(sdkDbGetRecordByIndex(TURN_ROW_TABLE, 0, &turnRowTableDef), SDK_DB_OK) << label;
    EXPECT_STREQ(turnRow.BachNo, c.batch) << label;
    EXPECT_STREQ(turnRow.StanNo, c.stan) << label;
    EXPECT_STREQ(turnRow.LastStanNo, c.last) << label;
    EXPECT_STREQ(turnRow.OriginalStanNo, c.original) << label;
  }
};

// Mode 0 advances the STAN by one and returns it, mode 1 also copies the new STAN into
// OriginalStanNo, and mode 10 returns the stored STAN unchanged. From STAN 999998, mode 0 returns
// 1 and bumps the batch by one, and a batch at 999998 goes back to 000001.
TEST_F(Numbering, SetStanNumber) {
  const Counters none{nullptr, nullptr, nullptr, nullptr};
  struct Case {
    const char* what;
    Counters before;   // batch null: no row yet
    int mode;
    int result;
    Counters after;
  } cases[] = {
      {"first call", none, 0, 1, {"000000", "000001", "000000", "000000"}},
      {"first call keeping the original", none, 1, 1, {"000000", "000001", "000000", "000001"}},
      {"next", {"000005", "000123", "000100", "000050"}, 0, 124, {"000005", "000124", "000100", "000050"}},
      {"keep", {"000005", "000123", "000100", "000050"}, 10, 123, {"000005", "000123", "000100", "000050"}},
      {"next as original", {"000005", "000123", "000100", "000050"}, 1, 124, {"000005", "000124", "000100", "000124"}},
      {"wrap moves the batch", {"000007", "999998", "", ""}, 0, 1, {"000008", "000001", "", ""}},
      {"both wrap", {"999998", "999998", "", ""}, 0, 1, {"000001", "000001", "", ""}},
      {"keep never wraps", {"000007", "999998", "", ""}, 10, 999998, {"000007", "999998", "", ""}},
      {"not a number reads as 0", {"x", "abc", "", ""}, 0, 1, {"000000", "000001", "", ""}},
      {"empty counters in a stored row", {"", "", "", ""}, 0, 1, {"000000", "000001", "000000", "000000"}},
  };
  for (const auto& c : cases) {
    // Each case reloads an empty database so that rows from the previous case cannot be seen.
    ASSERT_EQ(loadDb(1), SDK_DB_OK);
    if (c.before.batch) store(c.before);
    // With no stored row, the call creates one with zeroed counters. Text that is not a number
    // counts as 0, so "abc" becomes STAN 000001.
    EXPECT_EQ(setStanNumber(c.mode), c.result) << c.what;
    expectStored(c.after, c.what);
  }
}

// Each call takes the next STAN and stores the given text in LastStanNo. On the very first call
// OriginalStanNo is also set to 000001, and later calls leave it alone.
TEST_F(Numbering, SetLastSucceedStanNumber) {
  EXPECT_EQ(setLastSucceedStanNumber("000042"), 1);
  expectStored({"000000", "000001", "000042", "000001"}, "first");
  EXPECT_EQ(setStanNumber(0), 2);
  EXPECT_EQ(setLastSucceedStanNumber("000002"), 2);
  expectStored({"000000", "000002", "000002", "000001"}, "later");

  ASSERT_EQ(loadDb(1), SDK_DB_OK);
  store({"000003", "999999", "", ""});
  // From STAN 999999 the next STAN is 1 and batch 000003 moves to 000004, as in the setStanNumber
  // wrap.
  EXPECT_EQ(setLastSucceedStanNumber("999999"), 1);
  expectStored({"000004", "000001", "999999", ""}, "wrap");
}

TEST_F(Numbering, AReadErrorIsNotTakenForAFirstCall) {
  // With the database closed the counters cannot be read. Both calls report -1 instead of creating
  // a new first row.
  termsdk::db::close();
  EXPECT_EQ(setStanNumber(0), -1);
  EXPECT_EQ(setLastSucceedStanNumber("000001"), -1);
}

}  // namespace
