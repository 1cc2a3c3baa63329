// The parameter IDs the terminal knows: accepted value lengths, trace text, and where an accepted
// value goes. The one table of them: the download applies by it and the toolbox decodes by it.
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
  MerchantPass,     // a staff password: only one the password dialog can take
  SupervisorPass,   // the same, and it also lifts the support lock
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
// The rows in table order: index 0 to paramRowCount() - 1.
size_t paramRowCount();
const ParamRow& paramRowAt(size_t index);

#endif
