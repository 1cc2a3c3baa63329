// Batch and trace numbering in TurnRow_T. Both counters run from 1 to 999 998; 999 999 is never
// issued. The row is created by the first numbering call.
#include <cstdio>
#include <cstring>

#include "storage/database.h"
#include "trace/trace.h"

namespace {

constexpr long kLastNumber = 999998;

// A counter text read as a number; text that is not a number reads as 0.
long counterValue(const char* text, size_t width) {
  long value = 0;
  for (size_t i = 0; i < width && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

void writeCounter(char (&field)[7], long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%06ld", value);
  setField(field, text);
}

// Loads row 0 of TurnRow_T: 1 loaded, 0 no row yet, -1 a read error.
int loadTurnRow() {
  int result = sdkDbGetRecordByIndex(TURN_ROW_TABLE, 0, &turnRowTableDef);
  if (result == SDK_DB_OK) return 1;
  if (result == SDK_DB_NOT_FOUND) {
    turnRow = TurnRowRecord{};
    return 0;
  }
  TRACE("sdkDbGetRecordByIndex[%s] failed[%d]\r\n", TURN_ROW_TABLE, result);
  return -1;
}

// Stores the counters: a new row the first time, else the loaded one.
int storeTurnRow(bool haveRow) {
  int result = haveRow ? sdkDbUpdateRecord(&turnRowTableDef) : sdkDbInsertRecord(&turnRowTableDef);
  TRACE("TurnRow BachNo[%s]StanNo[%s]LastStanNo[%s]OriginalStanNo[%s] result[%d]\r\n",
                turnRow.BachNo, turnRow.StanNo, turnRow.LastStanNo, turnRow.OriginalStanNo, result);
  return result;
}

// Wraps the STAN past the last number; the batch then moves on and wraps likewise.
long wrapStan(long stan) {
  if (stan <= kLastNumber) return stan;
  long batch = counterValue(turnRow.BachNo, sizeof turnRow.BachNo) + 1;
  if (batch > kLastNumber) batch = 1;
  writeCounter(turnRow.BachNo, batch);
  return 1;
}

}  // namespace

int setStanNumber(int mode) {
  int loaded = loadTurnRow();
  if (loaded < 0) return -1;
  if (turnRow.StanNo[0] == '\0') {
    setField(turnRow.BachNo, "000000");
    setField(turnRow.StanNo, "000001");
    setField(turnRow.LastStanNo, "000000");
    setField(turnRow.OriginalStanNo, mode != 0 ? "000001" : "000000");
    // A row whose counters are empty is rewritten in place: inserting another one would leave
    // the empty row first and the STAN stuck at 1.
    if (storeTurnRow(loaded == 1) != SDK_DB_OK) return -1;
    return 1;
  }
  const TurnRowRecord before = turnRow;
  long stan = counterValue(turnRow.StanNo, sizeof turnRow.StanNo);
  if (mode != 10) ++stan;
  stan = wrapStan(stan);
  writeCounter(turnRow.BachNo, counterValue(turnRow.BachNo, sizeof turnRow.BachNo));
  writeCounter(turnRow.StanNo, stan);
  if (mode != 0 && mode != 10) writeCounter(turnRow.OriginalStanNo, stan);
  // A new number that is not stored would be issued again to the next request, and a reversal
  // names its transaction by it: no request is built on it. Keeping the number stores nothing new.
  // Keeping the number (mode 10) usually changes nothing: then there is nothing to store.
  if (std::memcmp(&before, &turnRow, sizeof turnRow) == 0) return static_cast<int>(stan);
  if (storeTurnRow(true) != SDK_DB_OK && mode != 10) return -1;
  return static_cast<int>(stan);
}

int setLastSucceedStanNumber(const char* stan) {
  int loaded = loadTurnRow();
  if (loaded < 0) return -1;
  if (turnRow.StanNo[0] == '\0') {
    setField(turnRow.BachNo, "000000");
    setField(turnRow.StanNo, "000001");
    setField(turnRow.LastStanNo, stan ? stan : "");
    setField(turnRow.OriginalStanNo, "000001");
    storeTurnRow(loaded == 1);
    return 1;
  }
  long current = wrapStan(counterValue(turnRow.StanNo, sizeof turnRow.StanNo));
  writeCounter(turnRow.StanNo, current);
  setField(turnRow.LastStanNo, stan ? stan : "");
  storeTurnRow(true);
  return static_cast<int>(current);
}
