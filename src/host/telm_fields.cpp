// Names of the ISO fields this dialect uses, for the trace reader's tools.
#include "host/telm.h"

namespace {

struct FieldName {
  int field;
  const char* name;
};

// One row per ISO field this dialect uses; 0 and 1 name the MTI and bitmap, which are not numbered
// data fields.
const FieldName kFieldNames[] = {
    {0, "MTI"},
    {1, "bitmap"},
    {2, "PAN"},
    {3, "processing code"},
    {4, "amount"},
    {8, "last approved STAN"},
    {11, "STAN"},
    {12, "local time"},
    {13, "local date"},
    {14, "expiry date"},
    {34, "terminal serial number"},
    {35, "track 2"},
    {37, "RRN"},
    {39, "response code"},
    {41, "terminal number"},
    {42, "merchant number"},
    {48, "private data"},
    {52, "PIN block"},
    {54, "balances"},
    {63, "working keys"},
    {64, "MAC"},
};

}  // namespace

const char* telmFieldName(int field) {
  for (const FieldName& row : kFieldNames) {
    if (row.field == field) return row.name;
  }
  // Unlisted fields get an empty string, never null, so callers can print the result directly.
  return "";
}
