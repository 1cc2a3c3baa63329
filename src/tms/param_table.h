// The parameter IDs the terminal knows: accepted value lengths, trace text, and where an accepted
// value goes. Private to the parameter download.
#ifndef PAYTERM_TMS_PARAM_TABLE_H
#define PAYTERM_TMS_PARAM_TABLE_H

#include <cstddef>

enum class ParamTarget {
  TraceOnly,   // known, traced when its length fits, no effect
  Setting,     // a field of `setting` and its key in setting.ini
  Tms,         // a field of `tmsSetting` and its key in mnginit.ini
};

enum class ParamEffect {
  Plain,            // the value as it came
  LinkType,         // the server's link numbers mapped to the terminal's
  SupervisorPass,   // also lifts the support lock
};

struct ParamRow {
  const char* id;
  int minLength;
  int maxLength;
  const char* traceText;   // one %s: the value (or "****")
  ParamTarget target;
  const char* section;
  const char* key;
  bool isInt;
  size_t offset;           // into `setting` or `tmsSetting`
  size_t capacity;         // text fields: bytes, terminator included
  bool secret;
  ParamEffect effect;
};

// The row of an eight-character label, or nullptr.
const ParamRow* findParamRow(const char* label);

#endif
