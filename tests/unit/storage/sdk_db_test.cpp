// The SDK's record database driven by a definition of the test's own: nothing in it knows the
// application's tables.
#include <cstdint>
#include <cstring>

#include "db_fixture.h"

namespace {

// The record every column of sampleDef points into. Each insert, read and update moves data
// between this one global and the database, so a test sets fields before a write and reads them
// after a call.
struct Sample {
  int32_t key;
  char name[8];
  int32_t count;
  unsigned char raw[4];
};
// Shared by every test. SetUp and add zero it, so no field carries over from an earlier test or
// row.
Sample sample;

// The table name and the second column name contain spaces and double quotes, so every statement
// the SDK builds has to quote identifiers. Each column gives its number, name, type, the address
// of its field and a capacity. The capacity is 0 for the fixed-size ints, and the
// SDK_DB_END_COLUMN entry ends the list.
SdkDbTable sampleDef = {
    "Odd \"Table\"",
    0,
    {
        {1, "key", SDK_DB_TYPE_ROW_KEY, 0, 0, &sample.key, 0},
        {2, "the \"name\"", SDK_DB_TYPE_TEXT, 0, 0, sample.name, sizeof sample.name},
        {3, "count", SDK_DB_TYPE_INT, 0, 0, &sample.count, 0},
        {4, "raw", SDK_DB_TYPE_BYTES, 0, 0, sample.raw, sizeof sample.raw},
        {SDK_DB_END_COLUMN, nullptr, 0, 0, 0, nullptr, 0},
    },
};

// Builds a condition that compares one text value. The capacity defaults to 8, the size of
// Sample::name; conditions on Amount::at pass 16 to match that field.
SdkDbCondition textIs(const char* column, int compare, const char* value, int capacity = 8) {
  SdkDbCondition c{};
  c.column = column;
  c.compare = compare;
  c.values[0] = value;
  c.capacity = capacity;
  c.type = SDK_DB_TYPE_TEXT;
  return c;
}

class SdkDb : public FreshDb {
 protected:
  // Each test starts from the empty database that FreshDb gives, creates the sample table in it,
  // and then clears the shared record.
  void SetUp() override {
    FreshDb::SetUp();
    ASSERT_EQ(sdkDbCreateTable(&sampleDef), SDK_DB_OK);
    std::memset(&sample, 0, sizeof sample);
  }
  // Zeroes the record so that raw and count start empty, and copies name cut to 7 bytes plus a
  // terminator. It then inserts the row and returns the key that the insert wrote back into
  // sample.key.
  static int32_t add(const char* name, int count) {
    std::memset(&sample, 0, sizeof sample);
    std::snprintf(sample.name, sizeof sample.name, "%s", name);
    sample.count = count;
    EXPECT_EQ(sdkDbInsertRecord(&sampleDef), SDK_DB_OK);
    return sample.key;
  }
};

TEST_F(SdkDb, RowsRoundTripInInsertionOrderWithTheirKeys) {
  int32_t first = add("a';DROP", 7);   // SQL text in a value is only ever data
  int32_t second = add("b", -3);
  // Keys grow with each insert, so the second row's key is larger than the first.
  EXPECT_GT(second, first);
  // The record is filled with 0xAB before the read, so a field the read leaves untouched fails the
  // checks below instead of passing with a stale value.
  std::memset(&sample, 0xAB, sizeof sample);
  ASSERT_EQ(sdkDbGetRecordByIndex(sampleDef.tableName, 0, &sampleDef), SDK_DB_OK);
  EXPECT_EQ(sample.key, first);
  EXPECT_STREQ(sample.name, "a';DROP");
  EXPECT_EQ(sample.count, 7);
  ASSERT_EQ(sdkDbGetRecordByIndex(sampleDef.tableName, 1, &sampleDef), SDK_DB_OK);
  EXPECT_EQ(sample.key, second);
  EXPECT_EQ(sample.count, -3);
  // A null condition list with a count of 0 counts every row.
  EXPECT_EQ(sdkDbGetRecordTotalNum(sampleDef.tableName, nullptr, 0), 2);
}

TEST_F(SdkDb, FieldsAreCutToTheirCapacityAndNeverOverRead) {
  // A name filling its field without a terminator is stored as capacity - 1 bytes; a cut never
  // splits a UTF-8 character (each Persian letter is two bytes).
  std::memset(sample.name, 'x', sizeof sample.name);
  // The memset left no terminator, so the insert has to stop at the field's capacity.
  ASSERT_EQ(sdkDbInsertRecord(&sampleDef), SDK_DB_OK);
  std::strcpy(sample.name, "\xd8\xa7\xd8\xa8\xd9\xbe\xd8\xaa");   // four letters, eight bytes
  ASSERT_EQ(sdkDbInsertRecord(&sampleDef), SDK_DB_OK);
  ASSERT_EQ(sdkDbGetRecordByIndex(sampleDef.tableName, 0, &sampleDef), SDK_DB_OK);
  // Eight 'x' bytes with no terminator come back as 7: the capacity of 8 minus one byte for the
  // terminator.
  EXPECT_STREQ(sample.name, "xxxxxxx");
  ASSERT_EQ(sdkDbGetRecordByIndex(sampleDef.tableName, 1, &sampleDef), SDK_DB_OK);
  // Eight bytes would leave no room for the terminator, and seven would split the fourth two-byte
  // character, so six bytes are kept.
  EXPECT_STREQ(sample.name, "\xd8\xa7\xd8\xa8\xd9\xbe");
}

TEST_F(SdkDb, RawBytesKeepZerosAndHighBytes) {
  // Zero bytes and 0xFF check that raw columns are stored by their length, not read as terminated
  // text or sign-extended.
  const unsigned char raw[4] = {0x00, 0xFF, 0x00, 0x7A};
  add("r", 0);
  std::memcpy(sample.raw, raw, 4);
  // The update finds its row by sample.key, which add left set.
  ASSERT_EQ(sdkDbUpdateRecord(&sampleDef), SDK_DB_OK);
  // Overwriting the field with 0x11 means the comparison only passes on bytes that the read wrote.
  std::memset(sample.raw, 0x11, 4);
  ASSERT_EQ(sdkDbGetRecordByIndex(sampleDef.tableName, 0, &sampleDef), SDK_DB_OK);
  EXPECT_EQ(std::memcmp(sample.raw, raw, 4), 0);
}

TEST_F(SdkDb, ConditionsCompareTheStoredText) {
  // The insertion order is b, d, a, c, d, and match positions below follow that order, not the
  // order of the text.
  for (const char* n : {"b", "d", "a", "c", "d"}) add(n, 0);
  // NOT_BEFORE and NOT_AFTER together keep the names from b to c inclusive: b is match 0 and c is
  // match 1.
  SdkDbCondition between[2] = {textIs("the \"name\"", SDK_DB_NOT_BEFORE, "b"),
                               textIs("the \"name\"", SDK_DB_NOT_AFTER, "c")};
  EXPECT_EQ(sdkDbGetRecordTotalNum(sampleDef.tableName, between, 2), 2);
  // Match index 1 is c, the second match in insertion order. Index 2 lies past the two matches and
  // gives SDK_DB_NOT_FOUND.
  ASSERT_EQ(sdkDbMultiSearchRecord(sampleDef.tableName, between, 2, 1, &sampleDef), SDK_DB_OK);
  EXPECT_STREQ(sample.name, "c");
  EXPECT_EQ(sdkDbMultiSearchRecord(sampleDef.tableName, between, 2, 2, &sampleDef), SDK_DB_NOT_FOUND);

  SdkDbCondition d = textIs("the \"name\"", SDK_DB_EQUAL, "d");
  // A search returns the first match, which is the d inserted second.
  ASSERT_EQ(sdkDbSearchRecord(sampleDef.tableName, &d, &sampleDef), SDK_DB_OK);
  int32_t firstD = sample.key;
  ASSERT_EQ(sdkDbDeleteOneRecord(sampleDef.tableName, &d), SDK_DB_OK);   // only the first "d"
  ASSERT_EQ(sdkDbSearchRecord(sampleDef.tableName, &d, &sampleDef), SDK_DB_OK);
  // After the delete, the first d left is the one inserted last, so its key is larger.
  EXPECT_GT(sample.key, firstD);
  // Five rows minus the one deleted.
  EXPECT_EQ(sdkDbGetRecordTotalNum(sampleDef.tableName, nullptr, 0), 4);
}

TEST_F(SdkDb, DeepPositionsFollowWritesBetweenReads) {
  // Positions past the first few are served from a cached row list; a write must refresh it.
  for (int i = 0; i < 40; ++i) add(i % 2 ? "odd" : "even", i);
  SdkDbCondition odd = textIs("the \"name\"", SDK_DB_EQUAL, "odd");
  // Match 18, counted from zero, is the nineteenth odd row: 2 × 18 + 1 = 37.
  ASSERT_EQ(sdkDbMultiSearchRecord(sampleDef.tableName, &odd, 1, 18, &sampleDef), SDK_DB_OK);
  EXPECT_EQ(sample.count, 37);
  SdkDbCondition first = textIs("the \"name\"", SDK_DB_EQUAL, "odd");
  ASSERT_EQ(sdkDbDeleteOneRecord(sampleDef.tableName, &first), SDK_DB_OK);   // drops count 1
  // With count 1 gone, every odd row moves up by one, so match 18 now holds 39. A cached list that
  // was not refreshed would still give 37.
  ASSERT_EQ(sdkDbMultiSearchRecord(sampleDef.tableName, &odd, 1, 18, &sampleDef), SDK_DB_OK);
  EXPECT_EQ(sample.count, 39);
  // 39 rows remain. Position 38 is the last one, the row with i = 39, and position 39 lies past
  // the end.
  ASSERT_EQ(sdkDbGetRecordByIndex(sampleDef.tableName, 38, &sampleDef), SDK_DB_OK);
  EXPECT_EQ(sample.count, 39);
  EXPECT_EQ(sdkDbGetRecordByIndex(sampleDef.tableName, 39, &sampleDef), SDK_DB_NOT_FOUND);
}

TEST_F(SdkDb, RefusalsAreFailuresNotSilentSuccesses) {
  add("a", 1);
  SdkDbCondition unknownColumn = textIs("nosuch", SDK_DB_EQUAL, "a");
  SdkDbCondition badCompare = textIs("the \"name\"", 3, "a");
  // Each call runs as the array is built, in order. Every result has to be negative, and the label
  // names the case that failed.
  struct Case {
    const char* what;
    int result;
  } cases[] = {
      {"index -1", sdkDbGetRecordByIndex(sampleDef.tableName, -1, &sampleDef)},
      {"index past the end", sdkDbGetRecordByIndex(sampleDef.tableName, 1, &sampleDef)},
      {"unknown column counts", sdkDbGetRecordTotalNum(sampleDef.tableName, &unknownColumn, 1)},
      {"unknown column searches", sdkDbSearchRecord(sampleDef.tableName, &unknownColumn, &sampleDef)},
      {"unknown comparison", sdkDbSearchRecord(sampleDef.tableName, &badCompare, &sampleDef)},
      {"unknown table", sdkDbGetRecordTotalNum("NoSuchTable", nullptr, 0)},
      {"too many conditions", sdkDbGetRecordTotalNum(sampleDef.tableName, &unknownColumn, 11)},
      {"delete without condition", sdkDbDeleteOneRecord(sampleDef.tableName, nullptr)},
      {"delete of no row", (sample.key = 9999, sdkDbUpdateRecord(&sampleDef))},
  };
  for (const auto& c : cases) EXPECT_LT(c.result, 0) << c.what;

  // Copies the definition by value, columns included, so the change below leaves sampleDef as it
  // was.
  SdkDbTable unended = sampleDef;
  for (auto& col : unended.columns) col.number = 1;   // no end marker anywhere
  // With no end marker, the insert is refused with a parameter error.
  EXPECT_EQ(sdkDbInsertRecord(&unended), SDK_PARA_ERR);
  // Only the row that add inserted is left, so the refused insert stored nothing.
  EXPECT_EQ(sdkDbGetRecordTotalNum(sampleDef.tableName, nullptr, 0), 1);
}

// Amounts as the application stores them: decimal text, summed by the database.
struct Amount {
  // Every column except the key is text. amount holds up to 23 characters, which leaves room for
  // the 19-digit value used below.
  int32_t key;
  char kind[8];
  char amount[24];
  char at[16];
};
Amount amount;
// Laid out like sampleDef. kind is used for grouping, amount is summed, and at gives each group's
// least and greatest value.
SdkDbTable amountDef = {
    "Amounts",
    0,
    {
        {1, "key", SDK_DB_TYPE_ROW_KEY, 0, 0, &amount.key, 0},
        {2, "kind", SDK_DB_TYPE_TEXT, 0, 0, amount.kind, sizeof amount.kind},
        {3, "amount", SDK_DB_TYPE_TEXT, 0, 0, amount.amount, sizeof amount.amount},
        {4, "at", SDK_DB_TYPE_TEXT, 0, 0, amount.at, sizeof amount.at},
        {SDK_DB_END_COLUMN, nullptr, 0, 0, 0, nullptr, 0},
    },
};

// Resets the whole record before each insert. ASSERT_EQ here ends only this helper, not the
// calling test.
void addAmount(const char* kind, const char* value, const char* at) {
  amount = Amount{};
  std::snprintf(amount.kind, sizeof amount.kind, "%s", kind);
  std::snprintf(amount.amount, sizeof amount.amount, "%s", value);
  std::snprintf(amount.at, sizeof amount.at, "%s", at);
  ASSERT_EQ(sdkDbInsertRecord(&amountDef), SDK_DB_OK);
}

TEST_F(SdkDb, SumsCountAndSpanEveryMatchingRowPerGroup) {
  ASSERT_EQ(sdkDbCreateTable(&amountDef), SDK_DB_OK);
  // Groups by kind, with four group-column slots and nullptr ending the list. It sums the amount
  // text and takes the least and greatest at for each group.
  const SdkDbTotalsQuery byKind = {{"kind", nullptr, nullptr, nullptr}, "amount", "at"};
  SdkDbTotal totals[4];
  // An empty table gives no groups, not one empty total.
  EXPECT_EQ(sdkDbSumRecords("Amounts", nullptr, 0, &byKind, totals, 4), 0) << "no rows, no group";

  addAmount("a", "000000001000", "20240105");
  addAmount("a", "12x", "20240101");                  // not a number: counted, adds nothing
  addAmount("a", "", "20240103");
  addAmount("b", "999999999999999999", "20240102");   // 18 digits: the most that adds
  addAmount("b", "1234567890123456789", "20240104");  // 19 digits adds nothing
  addAmount("c", "-5", "20240106");
  addAmount("c", " 7", "20240107");
  ASSERT_EQ(sdkDbSumRecords("Amounts", nullptr, 0, &byKind, totals, 4), 3);
  // Group a sums 1000 from text with leading zeros, while "12x" and the empty text add 0. Group c
  // sums 0 because neither the minus sign nor the leading space is read as a number.
  const struct {
    const char* kind;
    int64_t rows, sum;
    const char* least;
    const char* greatest;
  } expected[] = {{"a", 3, 1000, "20240101", "20240105"},
                  {"b", 2, 999999999999999999, "20240102", "20240104"},
                  {"c", 2, 0, "20240106", "20240107"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(totals[i].group[0], expected[i].kind);
    EXPECT_EQ(totals[i].rows, expected[i].rows) << expected[i].kind;
    EXPECT_EQ(totals[i].sum, expected[i].sum) << expected[i].kind;
    EXPECT_STREQ(totals[i].least, expected[i].least);
    EXPECT_STREQ(totals[i].greatest, expected[i].greatest);
  }

  // Conditions choose the rows; too little room still tells how many groups there are.
  SdkDbCondition from = textIs("at", SDK_DB_NOT_BEFORE, "20240104", 16);
  // The condition keeps four rows: a's first row, b's 19-digit row and both c rows. That is still
  // three groups. With room for one total, only totals[0] is filled, and the call still returns 3.
  ASSERT_EQ(sdkDbSumRecords("Amounts", &from, 1, &byKind, totals, 1), 3);
  EXPECT_STREQ(totals[0].group[0], "a");
  EXPECT_EQ(totals[0].rows, 1);
  EXPECT_EQ(totals[0].sum, 1000);

  // Without group columns, every matching row in one total.
  const SdkDbTotalsQuery all = {{nullptr, nullptr, nullptr, nullptr}, "amount", nullptr};
  // With no group columns, all seven rows fall into one total.
  ASSERT_EQ(sdkDbSumRecords("Amounts", nullptr, 0, &all, totals, 4), 1);
  EXPECT_EQ(totals[0].rows, 7);
  EXPECT_EQ(totals[0].sum, 999999999999999999 + 1000);
  // No span column is named, so least stays empty.
  EXPECT_STREQ(totals[0].least, "");

  // A sum past 64 bits is a failure, never a wrapped total.
  for (int i = 0; i < 9; ++i) addAmount("b", "999999999999999999", "20240108");
  // Nine more rows push b to ten values of 18 nines each, about 1e19. That is above the int64
  // limit of about 9.22e18.
  EXPECT_LT(sdkDbSumRecords("Amounts", nullptr, 0, &byKind, totals, 4), 0);

  const SdkDbTotalsQuery unknown = {{"kind", nullptr, nullptr, nullptr}, "nosuch", nullptr};
  // A sum column that does not exist fails, just as a condition on an unknown column does.
  EXPECT_LT(sdkDbSumRecords("Amounts", nullptr, 0, &unknown, totals, 4), 0);
  EXPECT_EQ(sdkDbSumRecords("Amounts", nullptr, 0, nullptr, totals, 4), SDK_PARA_ERR);
  EXPECT_EQ(sdkDbSumRecords("Amounts", nullptr, 0, &byKind, nullptr, 4), SDK_PARA_ERR);
}

// Old layout of a table: one column that the new definition drops, and one missing.
struct OldSample {
  int32_t key;
  char name[8];
  char legacy[8];
};
OldSample oldSample;
// Column 2 is named plainly "name" here, and legacy has no place in the new layout.
SdkDbTable oldDef = {
    "Migrating",
    0,
    {
        {1, "key", SDK_DB_TYPE_ROW_KEY, 0, 0, &oldSample.key, 0},
        {2, "name", SDK_DB_TYPE_TEXT, 0, 0, oldSample.name, sizeof oldSample.name},
        {3, "legacy", SDK_DB_TYPE_TEXT, 0, 0, oldSample.legacy, sizeof oldSample.legacy},
        {SDK_DB_END_COLUMN, nullptr, 0, 0, 0, nullptr, 0},
    },
};

TEST_F(SdkDb, MigrationKeepsRowsKeysAndOrder) {
  ASSERT_EQ(sdkDbCreateTable(&oldDef), SDK_DB_OK);
  int32_t keys[3];
  for (int i = 0; i < 3; ++i) {
    // The record is reset for each row, so keys[i] gets the key that this insert wrote back.
    oldSample = OldSample{};
    std::snprintf(oldSample.name, sizeof oldSample.name, "n%d", i);
    ASSERT_EQ(sdkDbInsertRecord(&oldDef), SDK_DB_OK);
    keys[i] = oldSample.key;
  }
  // Deleting the first row leaves a gap in the keys that must survive.
  SdkDbCondition first{};
  // A condition on the row key: values[0] points at the int32_t key, not at text.
  first.column = "key";
  first.values[0] = &keys[0];
  first.type = SDK_DB_TYPE_ROW_KEY;
  ASSERT_EQ(sdkDbDeleteOneRecord("Migrating", &first), SDK_DB_OK);

  // The new layout is sampleDef's under the old table name. Renaming column 2 to "name" lets the
  // rows keep their names, while legacy is dropped and count and raw are added.
  SdkDbTable newDef = sampleDef;
  newDef.tableName = "Migrating";
  newDef.columns[1].name = "name";
  // Version V2 reports that an update is due (1) before sdkDbUpdateTable runs, and none (0) after
  // it.
  ASSERT_EQ(sdkDbCheckUpdate("V2", &newDef), 1);
  ASSERT_EQ(sdkDbUpdateTable(&newDef), SDK_DB_OK);
  EXPECT_EQ(sdkDbCheckUpdate("V2", &newDef), 0);
  // The stored columns now follow the new definition, in its order.
  EXPECT_EQ(termsdk::db::storedColumnNames("Migrating"), (std::vector<std::string>{"key", "name", "count", "raw"}));
  ASSERT_EQ(sdkDbGetRecordTotalNum("Migrating", nullptr, 0), 2);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(sdkDbGetRecordByIndex("Migrating", i, &newDef), SDK_DB_OK);
    // The two surviving rows keep keys[1] and keys[2] and their order. The new count column reads
    // 0.
    EXPECT_EQ(sample.key, keys[i + 1]);
    EXPECT_EQ(sample.name, "n" + std::to_string(i + 1));
    EXPECT_EQ(sample.count, 0);
  }
  ASSERT_EQ(sdkDbInsertRecord(&newDef), SDK_DB_OK);
  // A row inserted after the migration gets a key larger than every old key.
  EXPECT_GT(sample.key, keys[2]);
}

}  // namespace
