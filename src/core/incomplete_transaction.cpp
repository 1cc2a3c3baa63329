/*
 * Keeps setting.IncompleteTransaction and its MISC row in setting.ini in step: memory is set
 * first, then the decimal value is written and traced.
 */
#include "core/incomplete_transaction.h"

#include <cstdio>

#include "core/settings.h"
#include "trace/trace.h"

int setIncompleteTransaction(IncompleteTransactionState state) {
  setting.IncompleteTransaction = state;
  char text[4];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(state));
  int result = updateSettingKeyValue("MISC", "IncompleteTransaction", text);
  TRACE("IncompleteTransaction[%s] written[%d]", text, result);
  return result;
}
